// The texts of the three failure reports, and the box they are shown in.
#include <gtest/gtest.h>

#include <memory>

#include "com/com.h"
#include "excel/com_report.h"
#include "win/msgbox_sink.h"

namespace {

// Checks the failure texts by building error objects in process, with no server involved. WithInfo
// gives an HRESULT the source and description a server would supply, and the tests compare what
// the text functions make of it. The last test runs a whole report and reads its box back from a
// headless sink.
_com_error WithInfo(HRESULT hr, const wchar_t* source, const wchar_t* description) {
  ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  IErrorInfo* info = nullptr;
  // This takes a second reference, so releasing create next leaves the object alive through info.
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  create->Release();
  // The _com_error takes over the reference in info, so nothing is released here.
  return _com_error(hr, info);
}

}  // namespace

// From 0x80040200 to 0x8004FFFF the meaning is the offset in decimal: 0x8004FFFF - 0x80040200 =
// 0xFDFF = 65023.
TEST(ComReport, TheCodesMeaningComesFromTheSystemOrFromTheCodesRange) {
  struct Case {
    HRESULT hr;
    const wchar_t* meaning;
  } cases[] = {
      {E_POINTER, L"Invalid pointer"},
      {static_cast<HRESULT>(0x80040200), L"IDispatch error #0"},
      {static_cast<HRESULT>(0x80040205), L"IDispatch error #5"},
      {static_cast<HRESULT>(0x8004FFFF), L"IDispatch error #65023"},
      {static_cast<HRESULT>(0x80071234), L"Unknown error 0x80071234"},
  };
  for (const Case& c : cases) {
    std::wstring text = ComErrorText(_com_error(c.hr));
    // Searching with both line breaks matches the whole line, so "#5" could not pass for "#50".
    EXPECT_NE(text.find(std::wstring(L"\nCode meaning = ") + c.meaning + L"\n"), std::wstring::npos) << text;
  }
}

TEST(ComReport, SourceAndDescriptionOfTheServerOrNull) {
  EXPECT_EQ(ComErrorText(WithInfo(static_cast<HRESULT>(0x80040205), L"sbsheet", L"No such sheet")),
            L"COM error!\nCode = 80040205\nCode meaning = IDispatch error #5\n"
            L"Source = sbsheet\nDescription = No such sheet\n");
  // Empty texts print as null, not as blanks.
  std::wstring empty = ComErrorText(WithInfo(E_FAIL, L"", L""));
  EXPECT_NE(empty.find(L"Source = null\nDescription = null\n"), std::wstring::npos) << empty;
}

TEST(ComReport, ALineLongerThanItsBufferIsCut) {
  std::wstring longText(3000, L'x');
  std::wstring text = ComErrorText(WithInfo(E_FAIL, L"s", longText.c_str()));
  size_t at = text.find(L"Description = ");
  ASSERT_NE(at, std::wstring::npos);
  // "Description = " takes 14 of the 1023 characters, so at most 1009 of the 3000 fit.
  EXPECT_EQ(text.size() - at, 1023u) << "the line's buffer holds 1023 characters and the terminator";
}

TEST(ComReport, OleAndDispatchTexts) {
  COleException ole;
  ole.m_sc = static_cast<SCODE>(0x80020005);
  EXPECT_EQ(OleErrorText(ole), L"Ole Error : 0x80020005");
  ole.m_sc = static_cast<SCODE>(0x8000ffff);
  EXPECT_EQ(OleErrorText(ole), L"Ole Error : 0x8000FFFF");
  COleDispatchException dispatch(L"The member refused.", 0, 7);
  EXPECT_EQ(DispatchErrorText(dispatch), L"Dispatch error : The member refused.");
}

TEST(ComReport, ReportsShowOneOkBoxWithTheText) {
  auto sink = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  auto previous = sb::win::SetMessageBoxSink(sink);
  COleException ole;
  ole.m_sc = static_cast<SCODE>(0x80020005);
  ReportOleError(ole);
  // Restored before the assertions, since a failing ASSERT leaves the test at once.
  sb::win::SetMessageBoxSink(previous);
  ASSERT_EQ(sink->Boxes().size(), 1u);
  EXPECT_EQ(sink->Boxes()[0].text, L"Ole Error : 0x80020005");
  EXPECT_EQ(sink->Boxes()[0].type, MB_OK);
  EXPECT_FALSE(sink->Boxes()[0].caption.empty());
}
