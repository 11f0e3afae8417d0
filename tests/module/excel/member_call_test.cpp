// The member call and the typed pointers against an object of the test's
// own, which records what arrives and answers what the test sets.
#include <gtest/gtest.h>

#include "excel/com_report.h"
#include "excel/excel_call.h"
#include "excel/excel_members.h"
#include "excel/excel_objects.h"
#include "recording_object.h"

using sb::test::RecordingObject;

namespace {

// Sends calls through the typed pointers into a RecordingObject on the stack, then checks what its
// Invoke received or what the caller got back. A test sets the object's answer or failure first,
// makes the call, and reads the fields before the next call overwrites them. FromResult takes over
// a reference, so each use adds one beforehand in a comma expression, which keeps the object's
// count balanced. CodeOf turns a raised _com_error into its HRESULT, or S_OK when nothing was
// raised; it takes a plain function pointer, so its lambdas capture nothing and get the object as
// an argument.
HRESULT CodeOf(void (*call)(RecordingObject&), RecordingObject& object) {
  try {
    call(object);
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

}  // namespace

TEST(MemberCall, ArgumentsArrivePackedInReverseWithTheTableEntrysKind) {
  RecordingObject range;
  // The object answers with itself, so cell, made from the result, records into the same fields as
  // cells.
  range.answer = _variant_t(static_cast<IDispatch*>(&range));
  RangePtr cells = RangePtr::FromResult((range.AddRef(), &range));
  RangePtr cell = cells.GetItem(3, 7);
  EXPECT_EQ(range.dispid, 0xAA);
  EXPECT_EQ(range.flags, DISPATCH_PROPERTYGET);
  EXPECT_EQ(range.riid, IID_NULL);
  // The recorder starts with lcid 99, so 0 proves that the call passed it.
  EXPECT_EQ(range.lcid, 0u);
  ASSERT_EQ(range.rgvarg.size(), 2u);
  EXPECT_EQ(range.rgvarg[0].vt, VT_I4);
  EXPECT_EQ(range.rgvarg[0].lVal, 7);  // the column: the last argument comes first
  EXPECT_EQ(range.rgvarg[1].lVal, 3);
  EXPECT_TRUE(range.named.empty());
  EXPECT_TRUE(cell);

  // Drops the reference the object held to itself through its answer.
  range.answer = _variant_t();
  cell.PutValue(_variant_t(L"text"));
  EXPECT_EQ(range.dispid, 0x6);
  EXPECT_EQ(range.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(range.named.size(), 1u);
  // Automation expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
  EXPECT_EQ(range.named[0], DISPID_PROPERTYPUT);
  ASSERT_EQ(range.rgvarg.size(), 1u);
  EXPECT_EQ(range.rgvarg[0].vt, VT_BSTR);
  EXPECT_FALSE(range.result_given);  // a put asks for no result

  cell.AutoFit();
  EXPECT_EQ(range.flags, DISPATCH_METHOD);
  EXPECT_FALSE(range.result_given);

  // Comment.Text with its three arguments left out: each the missing marker.
  range.answer = _variant_t(L"note");
  CommentPtr comment = CommentPtr::FromResult((range.AddRef(), &range));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(comment.Text())), L"note");
  ASSERT_EQ(range.rgvarg.size(), 3u);
  for (const _variant_t& v : range.rgvarg) {
    EXPECT_EQ(v.vt, VT_ERROR);
    EXPECT_EQ(v.scode, DISP_E_PARAMNOTFOUND);
  }
  EXPECT_TRUE(range.result_given);
}

// The result is converted to the entry's type: the text "12" becomes the number 12, while "twelve"
// cannot be converted and raises the conversion's code although Invoke itself succeeded.
TEST(MemberCall, ResultsComeInTheTypeTheEntryAsksFor) {
  RecordingObject sheets;
  sheets.answer = _variant_t(L"12");  // a text, asked as VT_I4
  WorksheetsPtr all = WorksheetsPtr::FromResult((sheets.AddRef(), &sheets));
  EXPECT_EQ(all.GetCount(), 12);
  sheets.answer = _variant_t(L"twelve");
  EXPECT_EQ(CodeOf([](RecordingObject& o) { (void)WorksheetsPtr::FromResult((o.AddRef(), &o)).GetCount(); }, sheets),
            DISP_E_TYPEMISMATCH);
}

TEST(MemberCall, AnEmptyPointerRaisesEPointerBeforeAnythingIsSent) {
  WorkbookPtr none;
  try {
    none.Activate();
    FAIL() << "no failure raised";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
    // The error is raised on the client side without error information, so both texts print as
    // null.
    EXPECT_EQ(ComErrorText(e), L"COM error!\nCode = 80004003\nCode meaning = Invalid pointer\n"
                               L"Source = null\nDescription = null\n");
  }
}

// A nonzero wCode is added to 0x80040200 and capped at 0x8004FFFF: 5 gives 0x80040205, 0xFDFF
// lands exactly on the cap, and 0xFE00 would give 0x80050000 and is held there. With wCode 0 the
// scode is taken as it is.
TEST(MemberCall, AServerExceptionCarriesItsTextsAndTheServersCode) {
  struct Case {
    WORD wcode;
    SCODE scode;
    HRESULT expected;
  } cases[] = {
      {5, 0, static_cast<HRESULT>(0x80040205)},
      {0xFDFF, 0, static_cast<HRESULT>(0x8004FFFF)},
      {0xFE00, 0, static_cast<HRESULT>(0x8004FFFF)},
      {0, static_cast<SCODE>(0x800A03EC), static_cast<HRESULT>(0x800A03EC)},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so no code is carried over from the one before.
    RecordingObject font;
    font.hr = DISP_E_EXCEPTION;
    font.exception_wcode = c.wcode;
    font.exception_scode = c.scode;
    font.exception_source = L"server";
    font.exception_description = L"refused";
    try {
      FontPtr::FromResult((font.AddRef(), &font)).PutBold(true);
      ADD_FAILURE() << "no failure raised";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), c.expected) << c.wcode;
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(e.Source())), L"server");
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(e.Description())), L"refused");
    }
  }
  // A failure without exception information carries the call's code.
  RecordingObject font;
  font.hr = DISP_E_MEMBERNOTFOUND;
  EXPECT_EQ(CodeOf([](RecordingObject& o) { FontPtr::FromResult((o.AddRef(), &o)).PutBold(true); }, font),
            DISP_E_MEMBERNOTFOUND);
}

// Only E_NOINTERFACE counts as "not a worksheet" and gives an empty pointer; E_UNEXPECTED is
// raised. Neither may keep a reference.
TEST(TypedPointers, AWorksheetRefusalLeavesThePointerEmptyAndOtherFailuresRaise) {
  RecordingObject chart;
  chart.query_answer = E_NOINTERFACE;
  WorksheetPtr sheet(static_cast<IDispatch*>(&chart));
  EXPECT_FALSE(sheet);
  // The count starts at 1 for the object itself, and sheet is still alive here, so it holds
  // nothing.
  EXPECT_EQ(chart.refs, 1u);

  RecordingObject broken;
  broken.query_answer = E_UNEXPECTED;
  try {
    WorksheetPtr raised(static_cast<IDispatch*>(&broken));
    ADD_FAILURE() << "no failure raised";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_UNEXPECTED);
  }
  EXPECT_EQ(broken.refs, 1u);

  // A dispatch result that is no worksheet is let go: no reference kept.
  RecordingObject book;
  book.answer = _variant_t(static_cast<IDispatch*>(&chart));
  // That makes 2 with the object's own. Invoke copies the answer into the result and adds a third,
  // which has to be gone again after the call.
  const ULONG before = chart.refs;  // the answer holds one
  WorksheetPtr active = WorkbookPtr::FromResult((book.AddRef(), &book)).GetActiveSheet();
  EXPECT_FALSE(active);
  EXPECT_EQ(chart.refs, before);
  // The temporary WorkbookPtr ended with its statement and gave back the reference added for it.
  EXPECT_EQ(book.refs, 1u);
}

// A null object in the result is a valid answer, such as a cell without a comment, and raises
// nothing.
TEST(TypedPointers, AnEmptyResultGivesAnEmptyPointer) {
  RecordingObject cell;
  cell.answer = _variant_t(static_cast<IDispatch*>(nullptr));
  RangePtr range = RangePtr::FromResult((cell.AddRef(), &cell));
  EXPECT_FALSE(range.GetComment());
  // Shows that the call was really sent, so the empty pointer comes from the answer.
  EXPECT_EQ(cell.dispid, 0x38E);
}

TEST(MemberTable, EveryEntryNamesItsKindAndAResultOnlyWhereOneIsAsked) {
  for (const ExcelMember* m : xl::kAllMembers) {
    EXPECT_TRUE(m->kind == DISPATCH_METHOD || m->kind == DISPATCH_PROPERTYGET || m->kind == DISPATCH_PROPERTYPUT)
        << m->member;
    if (m->kind == DISPATCH_PROPERTYPUT) {
      EXPECT_EQ(m->result, VT_EMPTY) << m->member;
      // The arguments text has one character per argument, so a put takes exactly one.
      EXPECT_EQ(std::wcslen(m->arguments), 1u) << m->member;  // the value
    }
    if (m->kind == DISPATCH_PROPERTYGET) {
      // A property get without a result type would have nothing to return. Methods are left free,
      // since some, like AutoFit, ask for no result.
      EXPECT_NE(m->result, VT_EMPTY) << m->member;
    }
  }
}
