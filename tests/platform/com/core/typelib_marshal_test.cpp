// A dual interface whose type library is registered can be called from
// another apartment: the proxy its library offers carries the calls there.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "com/apartment.h"
#include "com/marshal.h"
#include "test_calc_object.h"
#include "testsupport/temp_home.h"
#include "win/windows.h"

namespace {

TEST(TypeLibMarshal, RegisteredDualInterfaceIsCalledOnItsOwnThread) {
  sb::test::TempHome home;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  const std::wstring module = (sb::test::BuildBin() / "libcom_core_test_typelib.so").wstring();
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadTypeLib(module.c_str(), &library), S_OK);
  // Registration has to come before marshalling, since the proxy for ITestCalc is found through
  // the registered library.
  ASSERT_EQ(RegisterTypeLib(library, module.c_str(), nullptr), S_OK);
  library->Release();

  comtest::Calc calc;
  std::promise<std::pair<IStream*, DWORD>> marshalled;
  std::thread::id objectThread;
  std::thread owner([&] {
    CoInitialize(nullptr);
    objectThread = std::this_thread::get_id();
    IStream* stream = nullptr;
    HRESULT hr = CoMarshalInterThreadInterfaceInStream(IID_ITestCalc, static_cast<ITestCalc*>(&calc), &stream);
    // A failed marshal still sets the promise, with a null stream, so the waiting thread is not
    // left blocked.
    marshalled.set_value({SUCCEEDED(hr) ? stream : nullptr, GetCurrentThreadId()});
    // The object lives in a single-threaded apartment, where incoming calls arrive as messages;
    // without this loop the proxy's calls would not be served.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    CoUninitialize();
  });
  auto [stream, ownerId] = marshalled.get_future().get();
  ASSERT_NE(stream, nullptr);

  ITestCalc* proxy = nullptr;
  // The stream is released by this call, even on failure, so it must not be used afterwards.
  ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ITestCalc, reinterpret_cast<void**>(&proxy)), S_OK);
  ASSERT_NE(proxy, static_cast<ITestCalc*>(&calc)) << "another apartment gets a proxy";
  LONG sum = 0;
  EXPECT_EQ(proxy->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  EXPECT_EQ(calc.ranOn, objectThread) << "the call ran in the object's apartment";
  BSTR name = nullptr;
  EXPECT_EQ(proxy->get_Name(&name), S_OK);
  EXPECT_STREQ(name, L"calc");
  SysFreeString(name);
  EXPECT_EQ(proxy->Fail(), static_cast<HRESULT>(0x800A000B)) << "the member's own code comes back";
  // Release the proxy while the owner's loop still runs, as giving back the object's references
  // may need a call into that apartment. WM_QUIT then makes GetMessageW return 0 and ends the
  // loop.
  proxy->Release();

  PostThreadMessageW(ownerId, WM_QUIT, 0, 0);
  owner.join();
  CoUninitialize();
  EXPECT_EQ(calc.refs, 0) << "the proxy's references were given back";
}

}  // namespace
