/*
 * Takes the test module's type library through its life: loaded from the file, registered, found
 * again by GUID, used to describe ITestCalc and to invoke it, and unregistered. Tests that need
 * the registration call Register first; the others load the module directly or check that nothing
 * is registered. A call through IDispatch runs from names or DISPIDs over the type info to the
 * methods of a Calc, whose reference count must end at zero.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "com/dispatch_impl.h"
#include "com/error_info.h"
#include "test_calc.h"
#include "test_calc_object.h"
#include "testsupport/temp_home.h"
#include "win/winreg.h"

namespace {

std::wstring ModulePath() { return (sb::test::BuildBin() / "libcom_core_test_typelib.so").wstring(); }

// Reads a string under HKEY_CLASSES_ROOT, the key's default value when name is null. The two
// markers tell a missing key from a missing value in a failed comparison; a value too long for the
// buffer also comes back as the missing-value marker.
std::wstring Read(const std::wstring& path, const wchar_t* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer;
  LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? buffer : L"<no value>";
}

const wchar_t* kLib = L"TypeLib\\{5B0E3C2A-1D4F-4A6B-9C8D-7E6F5A4B3C2D}";
const wchar_t* kItf = L"Interface\\{6C1F4D3B-2E50-4B7C-8D9E-0F1A2B3C4D5E}";

class TypeLibTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_EQ needs it. The library object can go at once, since later
  // lookups start from the registry.
  void Register() {
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLib(ModulePath().c_str(), &library), S_OK);
    ASSERT_EQ(RegisterTypeLib(library, ModulePath().c_str(), nullptr), S_OK);
    library->Release();
  }
  sb::test::TempHome home;
};

TEST_F(TypeLibTest, RegisterWritesTheKeysAndUnregisterRemovesThem) {
  Register();
  const std::wstring version = std::wstring(kLib) + L"\\1.0";
  EXPECT_EQ(Read(version), L"TestCalc 1.0 Type Library");
  EXPECT_EQ(Read(version + L"\\409\\win32"), ModulePath()) << "locale 1033 is key 409";
  EXPECT_EQ(Read(version + L"\\FLAGS"), L"0");
  // Register passed no help directory, so the module's own directory is stored.
  EXPECT_EQ(Read(version + L"\\HELPDIR"), sb::test::BuildBin().wstring());
  EXPECT_EQ(Read(kItf), L"ITestCalc");
  EXPECT_EQ(Read(std::wstring(kItf) + L"\\ProxyStubClsid32"), L"{00020424-0000-0000-C000-000000000046}");
  EXPECT_EQ(Read(std::wstring(kItf) + L"\\TypeLib"), L"{5B0E3C2A-1D4F-4A6B-9C8D-7E6F5A4B3C2D}");
  EXPECT_EQ(Read(std::wstring(kItf) + L"\\TypeLib", L"Version"), L"1.0");

  ITypeLib* library = nullptr;
  // A neutral locale also finds the library, though it is registered under 1033.
  ASSERT_EQ(LoadRegTypeLib(LIBID_TestCalcLib, 1, 0, LOCALE_NEUTRAL, &library), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_TestCalcLib);
  EXPECT_EQ(attr->lcid, 1033u);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  library->ReleaseTLibAttr(attr);
  EXPECT_EQ(library->GetTypeInfoCount(), 2u) << "the interface and the class";
  ITypeInfo* missing = nullptr;
  EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IDispatch, &missing), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(library->Release(), 0u);

  ITypeLib* none = nullptr;
  // The major version must match and the registered minor must not be lower than the one asked
  // for, so 1.0 answers neither 2.0 nor 1.1.
  EXPECT_EQ(LoadRegTypeLib(LIBID_TestCalcLib, 2, 0, 0, &none), TYPE_E_LIBNOTREGISTERED) << "no version 2";
  EXPECT_EQ(LoadRegTypeLib(LIBID_TestCalcLib, 1, 1, 0, &none), TYPE_E_LIBNOTREGISTERED) << "no minor 1 or later";

  ASSERT_EQ(UnRegisterTypeLib(LIBID_TestCalcLib, 1, 0, 1033, SYS_WIN32), S_OK);
  EXPECT_EQ(Read(kLib), L"<no key>");
  EXPECT_EQ(Read(kItf), L"<no key>");
  EXPECT_EQ(LoadRegTypeLib(LIBID_TestCalcLib, 1, 0, 0, &none), TYPE_E_LIBNOTREGISTERED);
  // A second removal finds no key and reports a registry error, not the code that a failed load
  // gives.
  EXPECT_EQ(UnRegisterTypeLib(LIBID_TestCalcLib, 1, 0, 1033, SYS_WIN32), TYPE_E_REGISTRYACCESS);
}

TEST_F(TypeLibTest, TypeInfoDescribesTheDualInterface) {
  Register();
  ITypeInfo* info = nullptr;
  ASSERT_EQ(sb::com::LoadRegisteredTypeInfo(IID_ITestCalc, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ITestCalc);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  // Four DISPIDs but five functions, as Name has a get and a put.
  EXPECT_EQ(attr->cFuncs, 5);
  EXPECT_EQ(attr->cbSizeVft, 12 * sizeof(void*)) << "7 slots of IUnknown and IDispatch, then 5";
  info->ReleaseTypeAttr(attr);

  FUNCDESC* add = nullptr;
  // GetFuncDesc takes a position, not a DISPID: index 0 is the member with DISPID 1.
  ASSERT_EQ(info->GetFuncDesc(0, &add), S_OK);
  EXPECT_EQ(add->memid, 1);
  EXPECT_EQ(add->invkind, INVOKE_FUNC);
  EXPECT_EQ(add->oVft, static_cast<SHORT>(7 * sizeof(void*))) << "the first slot after IDispatch's";
  ASSERT_EQ(add->cParams, 3);
  EXPECT_EQ(add->lprgelemdescParam[0].tdesc.vt, VT_I4);
  // A LONG* is described in two steps, a pointer whose lptdesc names VT_I4. The retval flag marks
  // sum as the value that Invoke hands back as its result.
  EXPECT_EQ(add->lprgelemdescParam[2].tdesc.vt, VT_PTR);
  EXPECT_EQ(add->lprgelemdescParam[2].tdesc.lptdesc->vt, VT_I4);
  EXPECT_EQ(add->lprgelemdescParam[2].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  info->ReleaseFuncDesc(add);
  FUNCDESC* put = nullptr;
  ASSERT_EQ(info->GetFuncDesc(2, &put), S_OK);
  EXPECT_EQ(put->invkind, INVOKE_PROPERTYPUT);
  // Index 2 is put_Name, two slots after Add: 7 + 2 = 9.
  EXPECT_EQ(put->oVft, static_cast<SHORT>(9 * sizeof(void*)));
  info->ReleaseFuncDesc(put);
  EXPECT_EQ(info->GetFuncDesc(5, &put), TYPE_E_ELEMENTNOTFOUND);

  BSTR names[4] = {};
  UINT count = 0;
  // The member's name comes first and its three parameters follow, which makes four strings for
  // the caller to free.
  ASSERT_EQ(info->GetNames(1, names, 4, &count), S_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_STREQ(names[0], L"Add");
  EXPECT_STREQ(names[3], L"sum");
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(doc, L"ITestCalc Interface");
  SysFreeString(doc);
  EXPECT_NE(sb::com::ProxyFactoryOf(info), nullptr) << "the test library offers its proxy";
  info->Release();
}

TEST_F(TypeLibTest, LibraryHoldsItsModuleOnlyWhileItLives) {
  const std::string path = (sb::test::BuildBin() / "libcom_core_test_typelib.so").string();
  auto loaded = [&path] {
    // RTLD_NOLOAD yields a handle only when the module is already in the process, but it takes a
    // reference too; without the dlclose the probe itself would keep the module loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  // Needs a process where no proxy factory has been handed out before, since that alone keeps the
  // module loaded.
  ASSERT_FALSE(loaded());
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadTypeLib(ModulePath().c_str(), &library), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(IID_ITestCalc, &info), S_OK);
  library->Release();
  EXPECT_TRUE(loaded()) << "a type info keeps its library, and the library its module";
  info->Release();
  EXPECT_FALSE(loaded()) << "nothing pins the module once its library is gone";

  // A proxy factory handed out is code callers keep: its module stays.
  ASSERT_EQ(LoadTypeLib(ModulePath().c_str(), &library), S_OK);
  ASSERT_EQ(library->GetTypeInfoOfGuid(IID_ITestCalc, &info), S_OK);
  EXPECT_NE(sb::com::ProxyFactoryOf(info), nullptr);
  info->Release();
  library->Release();
  EXPECT_TRUE(loaded());
}

TEST_F(TypeLibTest, CannotLoadWhatIsNoTypeLibrary) {
  ITypeLib* library = nullptr;
  EXPECT_EQ(LoadTypeLib(L"/nonexistent/module.so", &library), TYPE_E_CANTLOADLIBRARY);
  // A real shared library without a type library fails in the same way as a missing file.
  EXPECT_EQ(LoadTypeLib((sb::test::BuildBin() / "libsb_base.so").wstring().c_str(), &library), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(library, nullptr);
  // Register was not called, so the interface id has no registry entry to follow.
  EXPECT_EQ(sb::com::LoadRegisteredTypeInfo(IID_ITestCalc, reinterpret_cast<ITypeInfo**>(&library)),
            REGDB_E_IIDNOTREG);
}

VARIANT I4(LONG x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = x;
  return v;
}
VARIANT Text(const wchar_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

TEST_F(TypeLibTest, InvokeThroughTheTypeInfo) {
  Register();
  comtest::Calc calc;
  IDispatch* dispatch = &calc;
  UINT count = 0;
  ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);

  LPOLESTR names[] = {const_cast<LPOLESTR>(L"aDD"), const_cast<LPOLESTR>(L"b"), const_cast<LPOLESTR>(L"nope")};
  DISPID ids[3] = {};
  // Case does not matter for aDD, and the names after the first are parameters with zero-based
  // positions, so b is 1. One unknown name fails the call, yet the others are still filled in.
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1) << "the second parameter";
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);

  // Add(2, "40"): arguments in reverse order, text coerced to VT_I4.
  VARIANT args[2] = {Text(L"40"), I4(2)};
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 42);

  VariantClear(&args[0]);
  // params points at args, so the new text is what the next call sees; the old string had to be
  // freed first.
  args[0] = Text(L"forty");
  // A start value that no argument index here can equal shows that Invoke wrote the 0, which
  // stands for b, the last parameter.
  UINT argErr = 99;
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u) << "rgvarg index of the refused argument";
  // The one argument left is the 2, which is taken as a; b is then missing.
  params.cArgs = 1;
  params.rgvarg = &args[1];
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  VARIANT three[3] = {I4(1), I4(2), I4(3)};
  DISPPARAMS tooMany{three, nullptr, 3, 0};
  EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &tooMany, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  // The same three arguments again, so this code and the next show that the member id and the
  // reserved interface id are checked before the argument count.
  EXPECT_EQ(dispatch->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &tooMany, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(dispatch->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &tooMany, &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);

  // Name = "block": a property put passes its value as the named argument DISPID_PROPERTYPUT.
  VARIANT value = Text(L"block");
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{&value, &putId, 1, 1};
  ASSERT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(calc.name, L"block");
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_STREQ(result.bstrVal, L"block");
  // The result owns a string now, so it is freed before later calls reuse the variant.
  VariantClear(&result);
  EXPECT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND) << "a property is no method";

  // A member that fails: DISP_E_EXCEPTION with its code and error texts.
  EXCEPINFO excep{};
  // Fail's own code lands in scode, and the texts come from the error object it left for the
  // thread; the caller owns the strings.
  ASSERT_EQ(dispatch->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, static_cast<SCODE>(0x800A000B));
  EXPECT_STREQ(excep.bstrSource, L"Calc");
  EXPECT_STREQ(excep.bstrDescription, L"Division by zero");
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);

  // Named arguments by position, a VARIANT parameter passed as it is.
  VARIANT scaleArgs[2] = {I4(5), Text(L"1.5")};
  // Named ids are parameter positions, so rgvarg[0] goes to item and rgvarg[1] to factor. The text
  // becomes 1.5 and item arrives as VT_I4, which Scale multiplies: 1.5 * 5 = 7.5.
  DISPID named[2] = {1, 0};  // item, factor
  DISPPARAMS scale{scaleArgs, named, 2, 2};
  ASSERT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &scale, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_EQ(result.dblVal, 7.5);

  VariantClear(&args[0]);
  VariantClear(&value);
  VariantClear(&scaleArgs[1]);
  EXPECT_EQ(calc.refs, 0);
}

TEST_F(TypeLibTest, StdDispatchDelegatesToItsOuterObject) {
  Register();
  comtest::Calc calc;
  ITypeInfo* info = nullptr;
  ASSERT_EQ(sb::com::LoadRegisteredTypeInfo(IID_ITestCalc, &info), S_OK);
  IUnknown* inner = nullptr;
  // Calc serves both as the outer object and as the implementation that is called; inner keeps a
  // count of its own.
  ASSERT_EQ(CreateStdDispatch(static_cast<ITestCalc*>(&calc), static_cast<ITestCalc*>(&calc), info, &inner), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(calc.refs, 1) << "the dispatch part counts on the outer object";
  VARIANT args[2] = {I4(1), I4(2)};
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 3);
  dispatch->Release();
  // The dispatch part was counted on the outer object, so inner held just the reference from its
  // creation and reaches zero here.
  EXPECT_EQ(inner->Release(), 0u);
  info->Release();
  EXPECT_EQ(calc.refs, 0);
}

}  // namespace
