#pragma once
// _com_error: the exception COM failures are raised as. It holds the failure
// code and, optionally, the error object the failing server left
// (source, description, help).
//
// Codes 0x80040200 to 0x8004FFFF are "IDispatch error" codes: an automation
// server's 16-bit error number w travels as 0x80040200 + w (WCodeToHRESULT;
// numbers from 0xFE00 up give 0x8004FFFF), and WCode() gives w back.
#include "com/bstr_t.h"
#include "com/error_info.h"

#define WCODE_HRESULT_FIRST MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200)
#define WCODE_HRESULT_LAST (MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF + 1, 0) - 1)

class _com_error {
 public:
  // Takes over one reference of `perrinfo` unless fAddRef (then adds its own).
  _com_error(HRESULT hr, IErrorInfo* perrinfo = nullptr, bool fAddRef = false) noexcept;
  _com_error(const _com_error& other) noexcept;
  _com_error& operator=(const _com_error& other) noexcept;
  virtual ~_com_error();

  HRESULT Error() const noexcept { return m_hresult; }
  // The automation error number of an IDispatch-range code, else 0.
  WORD WCode() const noexcept { return HRESULTToWCode(m_hresult); }
  // The error object, AddRef'ed for the caller; null when there is none.
  IErrorInfo* ErrorInfo() const noexcept;

  // From the error object; empty (null) texts, 0 and GUID_NULL without one.
  _bstr_t Description() const;
  _bstr_t Source() const;
  _bstr_t HelpFile() const;
  DWORD HelpContext() const noexcept;
  ::GUID GUID() const noexcept;

  // The code's meaning: the system's message text for it (one trailing line
  // break removed); without one, "IDispatch error #%d" with the code minus
  // 0x80040200 for IDispatch-range codes, else "Unknown error 0x%0lX".
  // The text lives as long as this object.
  const wchar_t* ErrorMessage() const;

  static HRESULT WCodeToHRESULT(WORD wCode) noexcept {
    return wCode >= 0xFE00 ? WCODE_HRESULT_LAST : WCODE_HRESULT_FIRST + wCode;
  }
  static WORD HRESULTToWCode(HRESULT hr) noexcept {
    return (hr >= WCODE_HRESULT_FIRST && hr <= WCODE_HRESULT_LAST) ? static_cast<WORD>(hr - WCODE_HRESULT_FIRST) : 0;
  }

 private:
  HRESULT m_hresult;
  IErrorInfo* m_perrinfo;
  mutable wchar_t* m_pszMsg = nullptr;
};

// Raises _com_error(hr, perrinfo), taking over perrinfo's reference. The
// raising can be replaced process-wide (_set_com_error_handler), as the
// platform allows; the replacement must not return.
[[noreturn]] void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo = nullptr);
void _set_com_error_handler(void (*handler)(HRESULT hr, IErrorInfo* perrinfo));

// Raises _com_error(hr) without error information.
[[noreturn]] void _com_issue_error(HRESULT hr);

// Raises _com_error(hr) with the calling thread's error object when `punk`
// says (ISupportErrorInfo) that its errors for `riid` are meant for callers;
// without that, or without an object, as _com_issue_error.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid);
