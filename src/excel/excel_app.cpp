#include "excel/excel_app.h"

#include <string>

#include "base/text.h"
#include "com/progid.h"
#include "com/running_object_table.h"
#include "win/windows.h"

namespace {

constexpr DWORD kNoUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION

// The ProgID is an 8-bit text in the ANSI code page, which is UTF-8 on this
// platform. A text that is not valid UTF-8 does not convert: the failure is
// the system's last error as an HRESULT.
HRESULT ToWide(const char* text, std::wstring& wide) {
  if (text == nullptr) return E_INVALIDARG;
  std::string narrow(text);
  wide = sb::FromUtf8(narrow);
  if (sb::ToUtf8(wide) == narrow) return S_OK;
  SetLastError(kNoUnicodeTranslation);
  DWORD error = GetLastError();
  // A failure must never read as success, even without a last error.
  return error > 0 ? static_cast<HRESULT>(0x80070000UL | (error & 0xFFFFUL)) : E_FAIL;
}

HRESULT ClassIdOf(const char* progId, CLSID& clsid) {
  std::wstring wide;
  HRESULT hr = ToWide(progId, wide);
  if (FAILED(hr)) return hr;
  return wide.starts_with(L'{') ? CLSIDFromString(wide.c_str(), &clsid) : CLSIDFromProgID(wide.c_str(), &clsid);
}

HRESULT AskForApplication(IUnknown* unknown, ExcelAppPtr& app) {
  IDispatch* application = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_ExcelApplication, reinterpret_cast<void**>(&application));
  if (SUCCEEDED(hr)) {
    app = ExcelAppPtr(application);  // its own reference
    application->Release();
  }
  return hr;
}

}  // namespace

HRESULT AttachExcel(const char* progId, ExcelAppPtr& app) {
  app = nullptr;
  CLSID clsid;
  HRESULT hr = ClassIdOf(progId, clsid);
  if (FAILED(hr)) return hr;
  IUnknown* unknown = nullptr;
  hr = GetActiveObject(clsid, nullptr, &unknown);
  if (FAILED(hr)) return hr;
  hr = AskForApplication(unknown, app);
  unknown->Release();
  return hr;
}

HRESULT StartExcel(const char* progId, ExcelAppPtr& app, IUnknown* outer, DWORD context) {
  app = nullptr;
  CLSID clsid;
  HRESULT hr = ClassIdOf(progId, clsid);
  if (FAILED(hr)) return hr;
  IUnknown* unknown = nullptr;
  if ((context & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) != 0) {
    hr = CoCreateInstance(clsid, outer, context, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (FAILED(hr)) return hr;
    hr = OleRun(unknown);
    if (SUCCEEDED(hr)) hr = AskForApplication(unknown, app);
  } else {
    // In-process only: asked for _Application at once.
    IDispatch* application = nullptr;
    hr = CoCreateInstance(clsid, outer, context, IID_ExcelApplication, reinterpret_cast<void**>(&application));
    if (FAILED(hr)) return hr;
    app = ExcelAppPtr(application);
    application->Release();
    return S_OK;
  }
  unknown->Release();
  return hr;
}
