#include "excel/com_report.h"

#include <cwchar>

#include "app/host/afx_message_box.h"
#include "win/windows.h"

namespace {

constexpr size_t kLineSize = 1024;

// One line formatted into its own buffer (cut at its size, as the format
// call cuts it) and appended.
template <class... A>
void AppendLine(std::wstring& text, const wchar_t* format, A... args) {
  wchar_t line[kLineSize];
  int n = std::swprintf(line, kLineSize, format, args...);
  if (n < 0) line[kLineSize - 1] = L'\0';  // cut: swprintf gives no count then
  text += line;
}

// The system's text for the code with one trailing line break removed; else
// the code's place in the IDispatch range, 0x80040200 itself included (the
// platform's own ErrorMessage calls that one unknown, as it has no error
// number), or "Unknown error".
std::wstring CodeMeaning(HRESULT code) {
  wchar_t text[kLineSize];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, kLineSize,
                           nullptr);
  if (n > 0 && n < kLineSize) {
    std::wstring meaning(text, n);
    if (meaning.ends_with(L'\n')) {
      meaning.pop_back();
      if (meaning.ends_with(L'\r')) meaning.pop_back();
    }
    return meaning;
  }
  const auto value = static_cast<ULONG>(code);
  if (value >= static_cast<ULONG>(WCODE_HRESULT_FIRST) && value <= static_cast<ULONG>(WCODE_HRESULT_LAST)) {
    std::swprintf(text, kLineSize, L"IDispatch error #%d",
                  static_cast<int>(value - static_cast<ULONG>(WCODE_HRESULT_FIRST)));
  } else {
    std::swprintf(text, kLineSize, L"Unknown error 0x%0lX", static_cast<unsigned long>(value));
  }
  return text;
}

const wchar_t* OrNull(const _bstr_t& text) {
  const wchar_t* p = static_cast<const wchar_t*>(text);
  return (p == nullptr || *p == L'\0') ? L"null" : p;
}

}  // namespace

std::wstring ComErrorText(const _com_error& e) {
  std::wstring text;
  _bstr_t source = e.Source();
  _bstr_t description = e.Description();
  AppendLine(text, L"COM error!\n");
  AppendLine(text, L"Code = %08lx\n", static_cast<unsigned long>(static_cast<ULONG>(e.Error())));
  AppendLine(text, L"Code meaning = %ls\n", CodeMeaning(e.Error()).c_str());
  AppendLine(text, L"Source = %ls\n", OrNull(source));
  AppendLine(text, L"Description = %ls\n", OrNull(description));
  return text;
}

std::wstring OleErrorText(const COleException& e) {
  std::wstring text;
  AppendLine(text, L"Ole Error : 0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(e.m_sc)));
  return text;
}

std::wstring DispatchErrorText(const COleDispatchException& e) {
  return L"Dispatch error : " + e.m_strDescription;
}

void ReportComError(const _com_error& e) { (void)AfxMessageBox(ComErrorText(e).c_str(), MB_OK, 0); }
void ReportOleError(const COleException& e) { (void)AfxMessageBox(OleErrorText(e).c_str(), MB_OK, 0); }
void ReportDispatchError(const COleDispatchException& e) {
  (void)AfxMessageBox(DispatchErrorText(e).c_str(), MB_OK, 0);
}
