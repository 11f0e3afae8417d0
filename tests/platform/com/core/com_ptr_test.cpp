/*
 * Tests the ownership rules of the COM wrappers: _com_ptr_t for interfaces, _variant_t for values
 * and _bstr_t for texts. Objects on the stack count their references, so each copy, move, detach
 * or failed query can be checked by number. Inner blocks make the smart pointers release before
 * the final count is read. Failures that a wrapper cannot return are expected as a _com_error.
 */
#include "com/com_ptr.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "counting_object.h"

// A typed interface the counting object does not answer, as a worksheet
// pointer asked of a chart sheet.
// {7D2F1C3A-9B4E-4F60-8A21-3C5D6E7F8091}
inline constexpr IID IID_ITestSheet = {0x7D2F1C3A, 0x9B4E, 0x4F60, {0x8A, 0x21, 0x3C, 0x5D, 0x6E, 0x7F, 0x80, 0x91}};
struct ITestSheet : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Calculate() = 0;
};
// Ties the IID to the type so that __uuidof in the next line finds it; the typedef then declares
// ITestSheetPtr.
SB_INTERFACE_IID(ITestSheet, IID_ITestSheet);
_COM_SMARTPTR_TYPEDEF(ITestSheet, __uuidof(ITestSheet));

namespace {

// Answers every QueryInterface with one chosen failure.
class Refusing : public comtest::CountingObject {
 public:
  explicit Refusing(HRESULT hr) : hr_(hr) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // IUnknown alone is still answered; the query for IDispatch ends with the chosen code and a
    // null pointer.
    if (riid == IID_IUnknown) return CountingObject::QueryInterface(riid, ppv);
    *ppv = nullptr;
    return hr_;
  }

 private:
  HRESULT hr_;
};

TEST(ComPtr, OwnsOneReference) {
  comtest::CountingObject object;
  {
    IDispatchPtr a(&object);
    EXPECT_EQ(object.refs, 1);
    IDispatchPtr b = a;
    EXPECT_EQ(object.refs, 2);
    // A move hands the reference over, so the count stays at 2 and b is left empty.
    IDispatchPtr c = std::move(b);
    EXPECT_EQ(object.refs, 2);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c == a);
    // Drops the reference that came from b, leaving only the one in a.
    c = nullptr;
    EXPECT_EQ(object.refs, 1);

    // Detach gives up the pointer without releasing it, so the count stays 1 and raw must be
    // attached or released later.
    IDispatch* raw = a.Detach();
    EXPECT_FALSE(a);
    EXPECT_EQ(object.refs, 1);
    a.Attach(raw);  // takes that reference back
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(a.GetInterfacePtr(), &object);

    // NULL and 0 as code written for the platform uses them.
    IDispatchPtr none = NULL;
    EXPECT_TRUE(none == NULL);
    EXPECT_TRUE(a != NULL);
    EXPECT_TRUE(NULL != a);
    none = 0;
    EXPECT_TRUE(none == nullptr);
    try {
      (void)(none == 5);
      FAIL() << "a number other than 0 is no pointer";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }

    IDispatch** out = &a;  // an [out] argument: what was held is released
    EXPECT_EQ(object.refs, 0);
    EXPECT_EQ(*out, nullptr);
    *out = &object;
    // Storing through out adds no reference, so it is added by hand, as a callee filling an [out]
    // argument does. The destructor of a then releases it.
    object.AddRef();
  }
  EXPECT_EQ(object.refs, 0);
  EXPECT_EQ(object.addRefs, object.releases);
}

TEST(ComPtr, AssignmentAsksForTheInterface) {
  comtest::CountingObject object;
  {
    IUnknownPtr unknown(static_cast<IUnknown*>(&object));
    IDispatchPtr dispatch = unknown;  // QueryInterface for IDispatch
    EXPECT_TRUE(dispatch);
    // One reference is held by unknown and one by dispatch, which gained its own through the
    // query.
    EXPECT_EQ(object.refs, 2);

    ITestSheetPtr sheet;
    sheet = dispatch;  // refused with E_NOINTERFACE: empty, not a failure
    EXPECT_FALSE(sheet);
    EXPECT_TRUE(sheet == nullptr);
    EXPECT_EQ(object.refs, 2);

    // A raw pointer of another interface type is queried as well, so the refusal again gives an
    // empty pointer.
    ITestSheetPtr fromRaw(static_cast<IDispatch*>(&object));
    EXPECT_FALSE(fromRaw);

    // An empty pointer used for a call raises E_POINTER.
    try {
      sheet->Calculate();
      FAIL() << "must raise";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_POINTER);
    }

    // The variant holds its own reference, and the pointer made from it adds another; both are
    // gone when the block ends.
    _variant_t holder(static_cast<IDispatch*>(&object));
    IDispatchPtr fromVariant = holder;
    EXPECT_EQ(fromVariant.GetInterfacePtr(), &object);
    IDispatchPtr fromEmpty = _variant_t();
    EXPECT_FALSE(fromEmpty);
  }
  EXPECT_EQ(object.refs, 0) << "every reference given back";
}

TEST(ComPtr, OtherQueryFailuresRaise) {
  // Only E_NOINTERFACE means an empty pointer; any other failure from the query must reach the
  // caller.
  Refusing refusing(E_UNEXPECTED);
  IUnknownPtr unknown(static_cast<IUnknown*>(&refusing));
  IDispatchPtr dispatch;
  try {
    dispatch = unknown;
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_UNEXPECTED);
  }
  EXPECT_FALSE(dispatch);
  // Released by hand because the count is read while unknown is still in scope.
  unknown = nullptr;
  EXPECT_EQ(refusing.refs, 0);
}

TEST(VariantT, ConvertsAndOwns) {
  _variant_t row(7);
  EXPECT_EQ(row.vt, VT_I4);
  // 5000000000 is above 2147483647, the largest 32-bit value, so it cannot be stored as VT_I4.
  _variant_t wide(5000000000L);
  EXPECT_EQ(wide.vt, VT_I8) << "a long that needs 64 bits";
  EXPECT_EQ(_variant_t(12L).vt, VT_I4) << "a long that fits 32 bits";
  EXPECT_EQ(vtMissing.vt, VT_ERROR);
  EXPECT_EQ(vtMissing.scode, DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(_variant_t(true).boolVal, VARIANT_TRUE);

  _variant_t text(L"12.5");
  EXPECT_EQ(static_cast<double>(text), 12.5);
  // 12.5 lies midway between 12 and 13, and the even one is taken.
  EXPECT_EQ(static_cast<LONG>(text), 12) << "half to even";
  _bstr_t asText(_variant_t(1.5));
  EXPECT_STREQ(static_cast<const wchar_t*>(asText), L"1.5");
  try {
    static_cast<LONG>(_variant_t(L"Block name"));
    FAIL() << "must raise";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
  _variant_t copy = text;
  // The copy has a text of its own, so the two variants can be cleared independently; equality
  // compares contents.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_TRUE(copy == text);
  // Detach leaves the copy empty and passes its text to raw, which no destructor clears, hence the
  // VariantClear.
  VARIANT raw = copy.Detach();
  EXPECT_EQ(copy.vt, VT_EMPTY);
  VariantClear(&raw);
}

TEST(BstrT, SharesAndConverts) {
  _bstr_t a(L"Layer");
  _bstr_t b = a;
  EXPECT_EQ(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b)) << "copies share one text";
  // Appending gives b a new text instead of changing the shared one, so a keeps "Layer".
  b += L" 0";
  EXPECT_STREQ(static_cast<const wchar_t*>(a), L"Layer");
  EXPECT_STREQ(static_cast<const wchar_t*>(b), L"Layer 0");
  EXPECT_EQ(b.length(), 7u);
  EXPECT_STREQ(static_cast<const char*>(_bstr_t(L"\u00C4rger")), "\xC3\x84rger") << "narrow texts are UTF-8";
  EXPECT_TRUE(_bstr_t() == _bstr_t(L"")) << "null equals empty";
  EXPECT_TRUE(!_bstr_t());
  EXPECT_LT(_bstr_t(L"A"), _bstr_t(L"B"));

  _bstr_t out;
  *out.GetAddress() = SysAllocString(L"filled");
  EXPECT_STREQ(static_cast<const wchar_t*>(out), L"filled");
  // Ownership moves to the plain BSTR, which must then be freed by hand.
  BSTR mine = out.Detach();
  EXPECT_STREQ(mine, L"filled");
  SysFreeString(mine);
}

}  // namespace
