// What one attachment to the running spreadsheet costs, piece by piece, as
// the live link's deferred import makes it for every change: the class id
// from the ProgID, the running object, its application interface, and the
// letting go. Beside it, the reference: one member call on an attachment
// kept, timed in the same run. Needs a spreadsheet running (`sbsheet serve`)
// under the same SHEETBOND_HOME; not a test.
//
//   livelink_attach_bench [COUNT]     (default 2000)
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "com/apartment.h"
#include "com/bstr.h"
#include "com/dispatch_call.h"
#include "com/progid.h"
#include "com/running_object_table.h"
#include "sheet/engine/ids.h"

namespace {

using Clock = std::chrono::steady_clock;
// The application interface the module asks the running object for.
constexpr IID kApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct Piece {
  const char* name;
  std::vector<double> us;
};

double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

void Report(Piece& p) {
  std::sort(p.us.begin(), p.us.end());
  double total = 0;
  for (double u : p.us) total += u;
  std::printf("%-22s mean %8.1f us  median %8.1f us  p99 %8.1f us\n", p.name, total / p.us.size(),
              p.us[p.us.size() / 2], p.us[std::min(p.us.size() - 1, p.us.size() * 99 / 100)]);
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 2000;
  if (count <= 0 || FAILED(CoInitialize(nullptr))) return 2;
  Piece progid{"CLSIDFromProgID", {}}, active{"GetActiveObject", {}}, query{"QueryInterface", {}},
      release{"Release", {}}, whole{"attachment", {}}, call{"member call", {}};
  // As the live link's sink thread does, another apartment holds the
  // application all along: the connection stays, each attachment here makes
  // its own proxy.
  std::mutex mu;
  std::condition_variable changed;
  bool holding = false, done = false;
  std::thread holder([&] {
    (void)CoInitialize(nullptr);
    IUnknown* running = nullptr;
    CLSID clsid{};
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid))) (void)GetActiveObject(clsid, nullptr, &running);
    std::unique_lock lock(mu);
    holding = true;
    changed.notify_all();
    changed.wait(lock, [&] { return done; });
    if (running) running->Release();
    CoUninitialize();
  });
  {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return holding; });
  }
  IDispatch* kept = nullptr;
  int status = 0;
  for (long i = 0; i < count + count / 10; ++i) {
    const bool timed = i >= count / 10;  // the first tenth warms up
    CLSID clsid{};
    IUnknown* running = nullptr;
    IDispatch* app = nullptr;
    const auto t0 = Clock::now();
    HRESULT hr = CLSIDFromProgID(L"Excel.Application", &clsid);
    const auto t1 = Clock::now();
    if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, nullptr, &running);
    const auto t2 = Clock::now();
    if (SUCCEEDED(hr)) hr = running->QueryInterface(kApplication, reinterpret_cast<void**>(&app));
    const auto t3 = Clock::now();
    if (running) running->Release();
    // The last one is kept for the reference calls.
    if (app && i + 1 < count + count / 10) app->Release();
    else kept = app;
    const auto t4 = Clock::now();
    if (FAILED(hr)) {
      std::fprintf(stderr, "livelink_attach_bench: attachment failed (0x%08X); is a spreadsheet running?\n",
                   static_cast<unsigned>(hr));
      status = 1;
      break;
    }
    if (!timed) continue;
    progid.us.push_back(Us(t0, t1));
    active.us.push_back(Us(t1, t2));
    query.us.push_back(Us(t2, t3));
    release.us.push_back(Us(t3, t4));
    whole.us.push_back(Us(t0, t4));
  }
  // The reference is the drain's commonest call: a name read, here the
  // active workbook's.
  IDispatch* book = nullptr;
  if (kept && status == 0 &&
      (FAILED(_com_dispatch_raw_propget(kept, sb::sheet::engine::dispid::kActiveWorkbook, VT_DISPATCH, &book)) ||
       !book)) {
    std::fprintf(stderr, "livelink_attach_bench: no workbook is open (sbsheet open FILE)\n");
    status = 1;
  }
  for (long i = 0; book && status == 0 && i < count; ++i) {
    BSTR name = nullptr;
    const auto t0 = Clock::now();
    HRESULT hr = _com_dispatch_raw_propget(book, sb::sheet::engine::dispid::kName, VT_BSTR, &name);
    call.us.push_back(Us(t0, Clock::now()));
    SysFreeString(name);
    if (FAILED(hr)) {
      std::fprintf(stderr, "livelink_attach_bench: the member call failed (0x%08X)\n", static_cast<unsigned>(hr));
      status = 1;
    }
  }
  if (book) book->Release();
  if (kept) kept->Release();
  {
    std::lock_guard lock(mu);
    done = true;
    changed.notify_all();
  }
  holder.join();
  if (status == 0) {
    for (Piece* p : {&progid, &active, &query, &release, &whole, &call}) Report(*p);
    std::vector<double> a = whole.us, c = call.us;
    std::printf("attachment / member call (medians): %.1f\n", a[a.size() / 2] / c[c.size() / 2]);
  }
  CoUninitialize();
  return status;
}
