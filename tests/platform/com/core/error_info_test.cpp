/*
 * Checks the per-thread slot that carries a COM error object from the place that fails to the
 * place that reports. MakeError builds an object, SetErrorInfo puts it in the slot of the calling
 * thread, and GetErrorInfo takes it out again and leaves the slot empty. The tests follow the
 * references through this path by the counts that Release returns.
 */
#include "com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "com/bstr.h"

namespace {

// Returns one reference that the caller must release. No help file is set, so a test can see what
// an unset text reads as.
IErrorInfo* MakeError(const wchar_t* source, const wchar_t* description) {
  ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  create->SetHelpContext(7);
  IErrorInfo* info = nullptr;
  // Both interfaces count on the same object, so once create is released the returned pointer
  // holds the only reference.
  EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();
  return info;
}

TEST(ErrorInfo, CarriesTextsAndIsTakenOnce) {
  IErrorInfo* info = MakeError(L"Spreadsheet", L"The sheet is protected.");
  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  info->Release();  // the slot holds its own reference

  IErrorInfo* got = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
  ASSERT_NE(got, nullptr);
  BSTR source = nullptr, description = nullptr, help = nullptr;
  got->GetSource(&source);
  got->GetDescription(&description);
  got->GetHelpFile(&help);
  DWORD context = 0;
  got->GetHelpContext(&context);
  EXPECT_STREQ(source, L"Spreadsheet");
  EXPECT_STREQ(description, L"The sheet is protected.");
  EXPECT_EQ(help, nullptr) << "never set";
  EXPECT_EQ(context, 7u);
  SysFreeString(source);
  SysFreeString(description);
  EXPECT_EQ(got->Release(), 0u) << "the slot gave its reference to the caller";

  // Starts as a non-null value, so the check shows that an empty slot clears the pointer instead
  // of leaving it alone.
  IErrorInfo* again = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
  EXPECT_EQ(again, nullptr);
  // The first argument is reserved and must be 0.
  EXPECT_EQ(GetErrorInfo(1, &again), E_INVALIDARG);
}

TEST(ErrorInfo, EachThreadHasItsOwnSlot) {
  IErrorInfo* info = MakeError(L"main", L"set on the main thread");
  SetErrorInfo(0, info);
  HRESULT otherThread = E_FAIL;
  // The main thread's slot is already filled when this thread starts, so its S_FALSE shows that
  // the slots are separate. The join comes before otherThread is read, which the thread writes by
  // reference.
  std::thread([&] {
    IErrorInfo* seen = nullptr;
    otherThread = GetErrorInfo(0, &seen);
    // Left behind in this thread's slot: released when the thread ends.
    IErrorInfo* left = MakeError(L"helper", L"left behind");
    SetErrorInfo(0, left);
    left->Release();
  }).join();
  EXPECT_EQ(otherThread, S_FALSE);
  IErrorInfo* mine = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &mine), S_OK);
  EXPECT_EQ(mine, info);
  mine->Release();
  // The slot's reference was given up through mine, so the one from MakeError is the last.
  EXPECT_EQ(info->Release(), 0u);
}

}  // namespace
