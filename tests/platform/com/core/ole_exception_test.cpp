/*
 * Checks the exceptions that are thrown as pointers and the status code that
 * COleException::Process draws from each kind. A catcher owns the object it gets and ends its life
 * with Delete(), after the last read of it.
 */
#include "com/ole_exception.h"

#include <gtest/gtest.h>

#include "com/hresult.h"

namespace {

TEST(OleException, RaisedOnTheHeapAndDeletedByTheCatcher) {
  try {
    AfxThrowOleException(static_cast<SCODE>(0x80020005));
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, static_cast<SCODE>(0x80020005));
    EXPECT_EQ(COleException::Process(e), static_cast<SCODE>(0x80020005));
    e->Delete();  // frees it: the address sanitizer pass sees a leak otherwise
  }
  try {
    // Caught through the base pointer, to show that the real type can be recovered and that
    // Delete() works from the base as well.
    AfxThrowOleDispatchException(5, L"Worksheet is protected", 12);
  } catch (CException* base) {
    auto* e = dynamic_cast<COleDispatchException*>(base);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_wCode, 5);
    EXPECT_EQ(e->m_strDescription, L"Worksheet is protected");
    // The short error number 5 becomes 0x80040000 + 0x200 + 5.
    EXPECT_EQ(COleException::Process(e), static_cast<SCODE>(0x80040205));
    wchar_t text[8];
    UINT help = 0;
    EXPECT_TRUE(e->GetErrorMessage(text, 8, &help));
    EXPECT_STREQ(text, L"Workshe") << "cut to the buffer, terminator included";
    EXPECT_EQ(help, 12u);
    base->Delete();
  }
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    EXPECT_EQ(COleException::Process(e), E_OUTOFMEMORY);
    e->Delete();
  }
  // One on the stack is not freed by Delete().
  CException onStack(FALSE);
  onStack.Delete();
  // The object is still usable after Delete(), and a plain CException has no code of its own, so
  // the general one comes back.
  EXPECT_EQ(COleException::Process(&onStack), E_UNEXPECTED);
}

}  // namespace
