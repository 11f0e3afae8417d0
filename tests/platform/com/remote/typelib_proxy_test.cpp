// A dual interface is marshalled with the proxy its registered type library
// offers, found from the registration alone: a process that never loaded
// the library itself (here: forgot the proxy it had) still gets it.
#include <gtest/gtest.h>

#include "com/apartment.h"
#include "com/marshal.h"
#include "com/typelib.h"
#include "sta_thread.h"
#include "test_calc_object.h"
#include "testsupport/temp_home.h"

namespace {

TEST(TypeLibProxy, TheRegisteredLibraryOffersTheProxy) {
  sb::test::TempHome home;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  comtest::Calc calc;
  IStream* stream = nullptr;
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ITestCalc, static_cast<ITestCalc*>(&calc), &stream),
            E_NOINTERFACE)
      << "nothing registered yet";

  const std::wstring module = (sb::test::BuildBin() / "libcom_core_test_typelib.so").wstring();
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadTypeLib(module.c_str(), &library), S_OK);
  ASSERT_EQ(RegisterTypeLib(library, module.c_str(), nullptr), S_OK);
  library->Release();
  ASSERT_EQ(CoRegisterInterfaceProxy(IID_ITestCalc, nullptr), S_OK);  // only the registry knows now

  {
    comtest::StaThread owner([&] {
      EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ITestCalc, static_cast<ITestCalc*>(&calc), &stream), S_OK);
    });
    ITestCalc* proxy = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ITestCalc, reinterpret_cast<void**>(&proxy)), S_OK);
    LONG sum = 0;
    EXPECT_EQ(proxy->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    proxy->Release();
  }
  comtest::PumpMessages();
  CoUninitialize();
  EXPECT_EQ(calc.refs, 0);
}

}  // namespace
