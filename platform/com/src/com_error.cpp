/*
 * Carries an HRESULT and an optional IErrorInfo as a C++ exception, each object holding its own
 * reference on the info. The descriptive accessors query that info when called, while the message
 * text is built on first use and cached. The issue functions end in _com_raise_error, which gives
 * an installed handler its turn and then throws.
 */
#include "com/com_error.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "system_message.h"

_com_error::_com_error(HRESULT hr, IErrorInfo* perrinfo, bool fAddRef) noexcept
    : m_hresult(hr), m_perrinfo(perrinfo) {
  // Without fAddRef the object takes over the caller's reference, which the destructor releases.
  if (m_perrinfo != nullptr && fAddRef) m_perrinfo->AddRef();
}

_com_error::_com_error(const _com_error& other) noexcept
    : m_hresult(other.m_hresult), m_perrinfo(other.m_perrinfo) {
  if (m_perrinfo != nullptr) m_perrinfo->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept {
  if (this != &other) {
    // The new reference is taken before the old one is dropped, since both may be the same object
    // and this its last reference.
    if (other.m_perrinfo != nullptr) other.m_perrinfo->AddRef();
    if (m_perrinfo != nullptr) m_perrinfo->Release();
    m_hresult = other.m_hresult;
    m_perrinfo = other.m_perrinfo;
    // The cached message describes the old HRESULT, so it is dropped and built again on demand.
    delete[] m_pszMsg;
    m_pszMsg = nullptr;
  }
  return *this;
}

_com_error::~_com_error() {
  if (m_perrinfo != nullptr) m_perrinfo->Release();
  delete[] m_pszMsg;
}

IErrorInfo* _com_error::ErrorInfo() const noexcept {
  // The caller receives a reference of its own and must release it.
  if (m_perrinfo != nullptr) m_perrinfo->AddRef();
  return m_perrinfo;
}

namespace {

// Lets the string accessors share one path by passing the getter as a member pointer. The text
// stays null without an info object, and the result takes over the string the getter allocated.
_bstr_t Field(IErrorInfo* info, HRESULT (STDMETHODCALLTYPE IErrorInfo::*get)(BSTR*)) {
  BSTR text = nullptr;
  if (info != nullptr) (info->*get)(&text);
  return _bstr_t(text, false);
}

}  // namespace

_bstr_t _com_error::Description() const { return Field(m_perrinfo, &IErrorInfo::GetDescription); }
_bstr_t _com_error::Source() const { return Field(m_perrinfo, &IErrorInfo::GetSource); }
_bstr_t _com_error::HelpFile() const { return Field(m_perrinfo, &IErrorInfo::GetHelpFile); }

DWORD _com_error::HelpContext() const noexcept {
  DWORD context = 0;
  if (m_perrinfo != nullptr) m_perrinfo->GetHelpContext(&context);
  return context;
}

::GUID _com_error::GUID() const noexcept {
  ::GUID guid = GUID_NULL;
  if (m_perrinfo != nullptr) m_perrinfo->GetGUID(&guid);
  return guid;
}

const wchar_t* _com_error::ErrorMessage() const {
  // The buffer belongs to this object and lasts until it is assigned to or destroyed.
  if (m_pszMsg != nullptr) return m_pszMsg;
  std::wstring text;
  if (auto system = sb::com::SystemMessageText(m_hresult)) {
    text = *system;
  } else {
    wchar_t buffer[64];
    // Fallbacks when the system has no text. The cast through ULONG keeps a negative HRESULT from
    // gaining leading F digits where long is wider.
    if (WCode() != 0)
      std::swprintf(buffer, 64, L"IDispatch error #%d", static_cast<int>(WCode()));
    else
      std::swprintf(buffer, 64, L"Unknown error 0x%0lX", static_cast<unsigned long>(static_cast<ULONG>(m_hresult)));
    text = buffer;
  }
  m_pszMsg = new wchar_t[text.size() + 1];
  std::wmemcpy(m_pszMsg, text.c_str(), text.size() + 1);
  return m_pszMsg;
}

namespace {
std::atomic<void (*)(HRESULT, IErrorInfo*)> g_errorHandler{nullptr};
}  // namespace

void _set_com_error_handler(void (*handler)(HRESULT hr, IErrorInfo* perrinfo)) { g_errorHandler = handler; }

void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo) {
  if (auto handler = g_errorHandler.load()) handler(hr, perrinfo);
  // The default, and what follows a replacement that came back.
  throw _com_error(hr, perrinfo);
}

void _com_issue_error(HRESULT hr) { _com_raise_error(hr, nullptr); }

void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid) {
  IErrorInfo* info = nullptr;
  if (punk != nullptr) {
    ISupportErrorInfo* support = nullptr;
    if (SUCCEEDED(punk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
      HRESULT supported = support->InterfaceSupportsErrorInfo(riid);
      support->Release();
      // The thread's error object is fetched only if the interface vouches for it; otherwise it
      // might stem from an unrelated call. S_FALSE is a success code too, hence the exact
      // comparison.
      if (supported == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
    }
  }
  _com_raise_error(hr, info);
}
