/*
 * Tests how _com_error turns result codes into messages and carries an error object, and how
 * _com_issue_errorex picks up the thread's error. Reference counts are the main evidence: the
 * tests keep one reference to the IErrorInfo and expect its last Release to return 0. A leaked
 * reference in a copy, an accessor or the thread's slot would therefore show up at the end of a
 * test.
 */
#include "com/com_error.h"

#include <gtest/gtest.h>

#include <string>

#include "counting_object.h"

namespace {

// The query adds a reference for info, so the creating one can be released; the caller owns the
// one returned and must release it.
IErrorInfo* MakeError(const wchar_t* source, const wchar_t* description) {
  ICreateErrorInfo* create = nullptr;
  CreateErrorInfo(&create);
  create->SetSource(const_cast<LPOLESTR>(source));
  create->SetDescription(const_cast<LPOLESTR>(description));
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  create->Release();
  return info;
}

TEST(ComError, MessageOfEPointerIsTheSystemText) {
  _com_error e(E_POINTER);
  EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x80004003));
  EXPECT_EQ(e.WCode(), 0);
  EXPECT_STREQ(e.ErrorMessage(), L"Invalid pointer") << "the system's text, its line break removed";
  EXPECT_STREQ(_com_error(E_INVALIDARG).ErrorMessage(), L"The parameter is incorrect.");
}

TEST(ComError, IDispatchRangeAndUnknownCodes) {
  // A server's error number 5 travels as 0x80040205.
  EXPECT_EQ(_com_error::WCodeToHRESULT(5), static_cast<HRESULT>(0x80040205));
  // Codes are offset by 0x80040200, and 0xFE00 would carry into 0x80050000, so from there on the
  // result is held at 0x8004FFFF.
  EXPECT_EQ(_com_error::WCodeToHRESULT(0xFE00), static_cast<HRESULT>(0x8004FFFF));
  EXPECT_EQ(_com_error::WCodeToHRESULT(0xFFFF), static_cast<HRESULT>(0x8004FFFF));
  _com_error fromServer(_com_error::WCodeToHRESULT(5));
  EXPECT_EQ(fromServer.WCode(), 5);
  EXPECT_STREQ(fromServer.ErrorMessage(), L"IDispatch error #5");
  // 0xFFFF minus the offset 0x0200 is 0xFDFF, which is 65023.
  EXPECT_STREQ(_com_error(static_cast<HRESULT>(0x8004FFFF)).ErrorMessage(), L"IDispatch error #65023");
  EXPECT_EQ(_com_error(static_cast<HRESULT>(0x800401FF)).WCode(), 0) << "just below the range";

  EXPECT_STREQ(_com_error(static_cast<HRESULT>(0x8FFF1234)).ErrorMessage(), L"Unknown error 0x8FFF1234");
  EXPECT_STREQ(_com_error(static_cast<HRESULT>(0x00000ABC)).ErrorMessage(), L"Unknown error 0xABC");
}

TEST(ComError, CarriesTheErrorObject) {
  IErrorInfo* info = MakeError(L"Spreadsheet", L"Cannot change part of a merged cell.");
  {
    // The true asks the error to add its own reference, so the test's reference outlives this
    // block.
    _com_error e(DISP_E_EXCEPTION, info, true);
    _com_error copy = e;
    EXPECT_STREQ(static_cast<const wchar_t*>(copy.Source()), L"Spreadsheet");
    EXPECT_STREQ(static_cast<const wchar_t*>(copy.Description()), L"Cannot change part of a merged cell.");
    EXPECT_EQ(!copy.HelpFile(), true) << "never set: a null text";
    IErrorInfo* got = e.ErrorInfo();
    EXPECT_EQ(got, info);
    got->Release();
  }
  EXPECT_EQ(info->Release(), 0u) << "copies and the original gave their references back";

  _com_error bare(E_FAIL);
  EXPECT_EQ(bare.ErrorInfo(), nullptr);
  EXPECT_EQ(bare.Source().length(), 0u);
  EXPECT_EQ(bare.GUID(), GUID_NULL);
}

// An object that says its errors are for its callers.
class Supporting : public comtest::CountingObject, public ISupportErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_ISupportErrorInfo) {
      *ppv = static_cast<ISupportErrorInfo*>(this);
      // Both interfaces share the one count in CountingObject, so object.refs covers references
      // taken through either.
      CountingObject::AddRef();
      return S_OK;
    }
    return CountingObject::QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return CountingObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return CountingObject::Release(); }
  // Answers for IDispatch alone, which lets the test below try a supported and an unsupported
  // interface on one object.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == IID_IDispatch ? S_OK : S_FALSE;
  }
};

TEST(ComError, IssueErrorExTakesTheThreadsErrorWhenTheObjectSupportsIt) {
  Supporting object;
  IErrorInfo* info = MakeError(L"server", L"it failed");
  SetErrorInfo(0, info);
  try {
    _com_issue_errorex(E_FAIL, static_cast<IDispatch*>(&object), IID_IDispatch);
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_STREQ(static_cast<const wchar_t*>(e.Description()), L"it failed");
  }
  // The first raise took the error object out of the thread's slot, so it has to be set again.
  SetErrorInfo(0, info);
  try {
    _com_issue_errorex(E_FAIL, static_cast<IDispatch*>(&object), IID_IUnknown);  // not for this interface
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    IErrorInfo* none = e.ErrorInfo();
    EXPECT_EQ(none, nullptr);
  }
  // The unsupported interface left the error in the slot. Clearing it gives that reference back;
  // otherwise the Release below would not reach 0.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(info->Release(), 0u);
  EXPECT_EQ(object.refs, 0);
}

}  // namespace
