// Cost of carrying a call to another thread's hidden window, against the
// same call made on the window's own thread (the reference, ratio 1):
//   bench_win_messages [iterations]
// Prints nanoseconds per call and the ratio to the reference.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "win/windows.h"

namespace {

constexpr UINT kAdd = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kAdd) return static_cast<LRESULT>(wparam) + lparam;
  if (message == kQuit) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

template <class F>
double NanosPerCall(long iterations, F&& call) {
  const auto start = std::chrono::steady_clock::now();
  LRESULT sink = 0;
  for (long i = 0; i < iterations; ++i) sink += call(i);
  const auto end = std::chrono::steady_clock::now();
  if (sink == -1) std::puts("");  // keeps the calls from being optimised away
  return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(iterations);
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"SbBenchWindow";
  RegisterClassW(&wc);

  HWND local = CreateWindowExW(0, L"SbBenchWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  const double direct = NanosPerCall(iterations, [&](long i) { return SendMessageW(local, kAdd, 1, i); });

  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND remote = nullptr;
  std::thread owner([&] {
    remote = CreateWindowExW(0, L"SbBenchWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetEvent(ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(remote);
  });
  WaitForSingleObject(ready, INFINITE);
  const double sent = NanosPerCall(iterations, [&](long i) { return SendMessageW(remote, kAdd, 1, i); });
  PostMessageW(remote, kQuit, 0, 0);
  owner.join();
  DestroyWindow(local);
  CloseHandle(ready);

  std::printf("same-thread SendMessageW   %10.0f ns/call  ratio 1\n", direct);
  std::printf("cross-thread SendMessageW  %10.0f ns/call  ratio %.0f\n", sent, sent / direct);
  return 0;
}
