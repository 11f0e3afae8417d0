/*
 * Checks how the dispatch helpers turn a typed call into IDispatch::Invoke and turn the answer
 * back into a typed result or a raised _com_error. Recorder stands at the receiving end: it stores
 * each call it gets and picks its answer by member id, so a test first sends a call and then reads
 * what arrived from calls. The first test covers arguments and results, the second covers
 * failures, including the raw form that returns the code instead of raising it.
 */
#include "com/dispatch_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "com/variant_t.h"
#include "counting_object.h"

namespace {

// Records each call as it arrives and answers as the member table says.
class Recorder : public comtest::CountingObject {
 public:
  // Holds copies, because the DISPPARAMS and the arguments in it belong to the caller and may be
  // gone when the test looks.
  struct Call {
    DISPID id;
    WORD flags;
    LCID lcid;
    bool wantedResult;
    std::vector<_variant_t> args;  // as in rgvarg: last argument first
    std::vector<DISPID> named;
  };
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* excep, UINT*) override {
    // The interface id is a reserved argument that must be IID_NULL. The check comes before
    // recording, so a call found in calls has passed it.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    Call call{id, flags, lcid, result != nullptr, {}, {}};
    for (UINT i = 0; i < p->cArgs; ++i) call.args.emplace_back(p->rgvarg[i]);
    for (UINT i = 0; i < p->cNamedArgs; ++i) call.named.push_back(p->rgdispidNamedArgs[i]);
    calls.push_back(call);
    // Ids without a case succeed and leave the result alone, which suits the calls that only look
    // at the arguments.
    switch (id) {
      case 0x76:  // Count: a number as text, converted to the type asked for
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"3");
        return S_OK;
      case 0xAA:  // Item: an object
        result->vt = VT_DISPATCH;
        // The result carries its own reference; the test gives it back with cell->Release().
        result->pdispVal = this;
        AddRef();
        return S_OK;
      case 0x130:  // fails with the server's error number 5
        // Only the short error number is set, so the caller has to build the status code from it:
        // 0x80040000 + 0x200 + 5 = 0x80040205.
        excep->wCode = 5;
        excep->bstrSource = SysAllocString(L"Spreadsheet");
        excep->bstrDescription = SysAllocString(L"Activate method failed");
        return DISP_E_EXCEPTION;
      case 0x131:  // fails with a status code, texts filled in late
        // Description and status code stay empty until the caller runs this function, so a helper
        // that read them without calling it would raise an error with neither. The lambda captures
        // nothing, as it must to convert to a plain function pointer.
        excep->pfnDeferredFillIn = [](EXCEPINFO* e) -> HRESULT {
          e->bstrDescription = SysAllocString(L"filled in late");
          e->scode = static_cast<SCODE>(0x800A03EC);
          return S_OK;
        };
        return DISP_E_EXCEPTION;
      case 0x132:
        // A failure other than DISP_E_EXCEPTION leaves the EXCEPINFO unfilled, so the raised error
        // has a code but no error object.
        return RPC_E_CALL_REJECTED;
      default:
        return S_OK;
    }
  }
  std::vector<Call> calls;
};

TEST(DispatchCall, PacksArgumentsInReverseAndConvertsTheResult) {
  Recorder object;
  {
    LONG count = 0;
    // The recorder answers with the text "3"; asking for VT_I4 makes the helper convert it, so
    // count becomes the number 3.
    ASSERT_EQ(_com_dispatch_propget(&object, 0x76, VT_I4, &count), S_OK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(object.calls[0].lcid, 0u);
    EXPECT_TRUE(object.calls[0].wantedResult);

    // Range.Item(row, column) with VARIANT arguments in declared order.
    _variant_t row(7), column(2);
    IDispatch* cell = nullptr;
    // The type string has one character per argument, so it must grow and shrink with the
    // arguments after it: two here, three in the call further down. The arguments themselves are
    // passed by address.
    ASSERT_EQ(_com_dispatch_method(&object, 0xAA, DISPATCH_PROPERTYGET, VT_DISPATCH, &cell, L"\x000C\x000C", &row,
                                   &column),
              S_OK);
    EXPECT_EQ(cell, &object);
    cell->Release();
    // Read this reference before the next call is sent: a push_back in Invoke may move the
    // elements of calls. The same holds for put below.
    const auto& item = object.calls[1];
    ASSERT_EQ(item.args.size(), 2u);
    EXPECT_EQ(static_cast<LONG>(item.args[0]), 2) << "the last argument first";
    EXPECT_EQ(static_cast<LONG>(item.args[1]), 7);

    // Comment.Text with all three optional arguments left out.
    ASSERT_EQ(_com_dispatch_method(&object, 0x8A, DISPATCH_METHOD, VT_EMPTY, nullptr, L"\x000C\x000C\x000C",
                                   &vtMissing, &vtMissing, &vtMissing),
              S_OK);
    // A left-out argument is still sent, as an error value that means "not given", so the later
    // arguments keep their positions.
    EXPECT_EQ(object.calls[2].args[0].vt, VT_ERROR);
    EXPECT_EQ(object.calls[2].args[0].scode, DISP_E_PARAMNOTFOUND);
    EXPECT_FALSE(object.calls[2].wantedResult) << "no result asked for";

    // Font.Bold = true: the value is the named argument DISPID_PROPERTYPUT.
    ASSERT_EQ(_com_dispatch_propput(&object, 0x60, VT_BOOL, VARIANT_TRUE), S_OK);
    const auto& put = object.calls[3];
    EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
    ASSERT_EQ(put.named.size(), 1u);
    EXPECT_EQ(put.named[0], DISPID_PROPERTYPUT);
    EXPECT_EQ(put.args[0].vt, VT_BOOL);
    EXPECT_EQ(put.args[0].boolVal, VARIANT_TRUE);
    _bstr_t name(L"Blocks");
    // The _bstr_t keeps ownership of its text; what the test compares is the recorder's own copy.
    ASSERT_EQ(_com_dispatch_propput(&object, 0x6E, VT_BSTR, static_cast<BSTR>(name)), S_OK);
    EXPECT_STREQ(object.calls[4].args[0].bstrVal, L"Blocks");
    object.calls.clear();
  }
  EXPECT_EQ(object.refs, 0);
}

// Each block fails if the call returns normally: FAIL() leaves the test at once, so the later
// checks run only after the expected error was raised and caught.
TEST(DispatchCall, FailuresRaiseWithTheServersCodeAndTexts) {
  Recorder object;
  try {
    // VT_EMPTY with two null pointers means no result wanted and no arguments to describe.
    _com_dispatch_method(&object, 0x130, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x80040205)) << "error number 5";
    EXPECT_STREQ(static_cast<const wchar_t*>(e.Source()), L"Spreadsheet");
    EXPECT_STREQ(static_cast<const wchar_t*>(e.Description()), L"Activate method failed");
  }
  try {
    _com_dispatch_method(&object, 0x131, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), static_cast<HRESULT>(0x800A03EC)) << "the server's status code";
    EXPECT_STREQ(static_cast<const wchar_t*>(e.Description()), L"filled in late");
  }
  try {
    _com_dispatch_method(&object, 0x132, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), RPC_E_CALL_REJECTED);
    IErrorInfo* none = e.ErrorInfo();
    EXPECT_EQ(none, nullptr);
  }
  // The count is taken after three recorded calls, so an unchanged count shows that the null
  // pointer was caught before any Invoke.
  size_t before = object.calls.size();
  try {
    LONG value = 0;
    _com_dispatch_propget(nullptr, 0x76, VT_I4, &value);
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
    EXPECT_EQ(e.ErrorInfo(), nullptr);
  }
  EXPECT_EQ(object.calls.size(), before) << "nothing sent through an empty pointer";

  // The same failure through the raw form: the code comes back as the return value, with the same
  // mapping of 5 to 0x80040205.
  EXPECT_EQ(_com_dispatch_raw_method(&object, 0x130, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr),
            static_cast<HRESULT>(0x80040205));
  IErrorInfo* left = nullptr;
  // Fetching the error object also empties the thread's slot, so nothing is left there for a later
  // test to find.
  ASSERT_EQ(GetErrorInfo(0, &left), S_OK) << "the raw form leaves the error object to the thread";
  left->Release();
  EXPECT_EQ(object.refs, 0);
}

}  // namespace
