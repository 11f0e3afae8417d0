// Call costs of the COM stand-in: an in-process Invoke, a call into another
// apartment of this process, and a round trip to another process (the test
// server, started through its class as a client would). Each call is timed
// on its own; the median and the 99th percentile are reported, and each
// figure as a ratio to the in-process call measured in the same run. The
// last figure is a call that returns a new object, which is then let go.
//
//   com_bench [calls]        (default 20000 per kind)
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/marshal.h"
#include "sta_thread.h"
#include "test_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double mean_us = 0;
  double median_us = 0;
  double p99_us = 0;
};

Figures Summary(std::vector<double>& us) {
  double total = 0;
  for (double u : us) total += u;
  std::sort(us.begin(), us.end());
  return Figures{total / us.size(), us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// Null when a call fails (the caller cleans up and reports).
std::optional<Figures> Measure(IDispatch* object, int calls) {
  std::vector<double> us;
  us.reserve(calls);
  VARIANT a = comtest::I4(20), b = comtest::I4(22);
  for (int i = 0; i < calls / 10 + 10; ++i) comtest::Call(object, comtest::kAdd, DISPATCH_METHOD, {a, b});
  for (int i = 0; i < calls; ++i) {
    VARIANT result;
    auto start = Clock::now();
    HRESULT hr = comtest::Call(object, comtest::kAdd, DISPATCH_METHOD, {a, b}, &result);
    auto end = Clock::now();
    if (hr != S_OK || result.lVal != 42) {
      std::fprintf(stderr, "call failed: 0x%08X\n", static_cast<unsigned>(hr));
      return std::nullopt;
    }
    us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return Summary(us);
}

// A call whose result is a new object, then that object let go: the shape
// of most spreadsheet calls (a cell, then its comment). Null on failure.
std::optional<Figures> MeasureObjects(IDispatch* object, int calls) {
  std::vector<double> us;
  us.reserve(calls);
  for (int i = 0; i < calls / 10 + 10 + calls; ++i) {
    VARIANT result;
    auto start = Clock::now();
    HRESULT hr = comtest::Call(object, comtest::kChild, DISPATCH_PROPERTYGET, {}, &result);
    if (hr == S_OK && result.vt == VT_DISPATCH && result.pdispVal) result.pdispVal->Release();
    auto end = Clock::now();
    if (hr != S_OK || result.vt != VT_DISPATCH) {
      std::fprintf(stderr, "object call failed: 0x%08X\n", static_cast<unsigned>(hr));
      return std::nullopt;
    }
    if (i >= calls / 10 + 10) us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return Summary(us);
}

void Report(const char* what, const std::optional<Figures>& measured, Figures reference) {
  if (!measured) return;
  const Figures& f = *measured;
  std::printf("%-29s mean %8.2f us   median %8.2f us   p99 %8.2f us   (x%.0f the in-process median)\n", what,
              f.mean_us, f.median_us, f.p99_us, f.median_us / std::max(reference.median_us, 1e-3));
}

void SetClassValue(const std::wstring& path, const std::wstring& value) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
  // A private per-user root, so the bench registers nothing of the user's.
  char folder[] = "/tmp/sb-com-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("SHEETBOND_HOME", folder, 1);
  CoInitialize(nullptr);

  bool ok = true;
  auto* local = new comtest::TestObject;
  const Figures inproc = Measure(local, calls).value_or(Figures{});
  Report("in-process Invoke", inproc, inproc);

  {
    IStream* stream = nullptr;
    comtest::StaThread other([&] {
      auto* object = new comtest::TestObject;
      CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream);
      object->Release();
    });
    IDispatch* proxy = nullptr;
    if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&proxy)))) {
      auto figures = Measure(proxy, calls);
      ok = ok && figures.has_value();
      Report("cross-thread call", figures, inproc);
      proxy->Release();
    } else {
      ok = false;
    }
  }

  const std::filesystem::path server = sb::ExecutablePath().parent_path() / "com_test_server";
  SetClassValue(L"CLSID\\{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}\\LocalServer32", L"\"" + server.wstring() + L"\"");
  IDispatch* remote = nullptr;
  HRESULT hr = CoCreateInstance(comtest::CLSID_TestServer, nullptr, 0x17, IID_IDispatch,
                                reinterpret_cast<void**>(&remote));
  if (SUCCEEDED(hr)) {
    const LONG pid = comtest::GetI4(remote, comtest::kProcessId);
    auto figures = Measure(remote, calls);
    ok = ok && figures.has_value();
    Report("cross-process round trip", figures, inproc);
    auto objects = MeasureObjects(remote, calls);
    ok = ok && objects.has_value();
    Report("cross-process object+release", objects, inproc);
    remote->Release();
    if (pid > 0) ::kill(pid, SIGTERM);
  } else {
    std::fprintf(stderr, "cannot start the test server: 0x%08X\n", static_cast<unsigned>(hr));
    ok = false;
  }

  local->Release();
  CoUninitialize();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ok ? 0 : 1;
}
