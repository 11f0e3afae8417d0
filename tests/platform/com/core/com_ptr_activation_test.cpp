// _com_ptr_t's members that reach the activation functions.
#include <gtest/gtest.h>

#include "com/activation.h"
#include "com/apartment.h"
#include "com/com_ptr.h"
#include "com/running_object_table.h"
#include "counting_object.h"
#include "testsupport/temp_home.h"

namespace {

// {8E3D2C1B-0A9F-4E8D-7C6B-5A4F3E2D1C0B}
constexpr CLSID kClass = {0x8E3D2C1B, 0x0A9F, 0x4E8D, {0x7C, 0x6B, 0x5A, 0x4F, 0x3E, 0x2D, 0x1C, 0x0B}};
// {9F4E3D2C-1B0A-4F9E-8D7C-6B5A4F3E2D1C}
constexpr CLSID kUnregistered = {0x9F4E3D2C, 0x1B0A, 0x4F9E, {0x8D, 0x7C, 0x6B, 0x5A, 0x4F, 0x3E, 0x2D, 0x1C}};

// A class object handing out the one test object.
class Factory : public IClassFactory {
 public:
  // Borrows the object without a reference, so the object must outlive the factory.
  explicit Factory(comtest::CountingObject* object) : object_(object) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Counts only and never deletes, since the factory lives on the test's stack; the count is
  // checked at the end.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // Aggregation is refused before the object is asked for anything.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return object_->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  long refs = 0;

 private:
  comtest::CountingObject* object_;
};

TEST(ComPtrActivation, CreatesAndFindsRunningObjects) {
  sb::test::TempHome home;
  comtest::CountingObject object;
  Factory factory(&object);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets one registration serve the repeated creations below. The cookie is
    // needed to revoke it.
    ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    IDispatchPtr created;
    EXPECT_EQ(created.CreateInstance(kClass), S_OK);
    // The factory hands out the same object each time, so the pointers can be compared by address.
    EXPECT_EQ(created.GetInterfacePtr(), &object);
    IDispatchPtr constructed(kClass);  // raises when creation fails
    EXPECT_TRUE(constructed == created);
    IErrorInfoPtr wrongInterface;
    // Here the factory is found, but the object's QueryInterface refuses IErrorInfo, and that code
    // comes back unchanged.
    EXPECT_EQ(wrongInterface.CreateInstance(kClass), E_NOINTERFACE);
    EXPECT_FALSE(wrongInterface);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The class was never registered, so this fails at lookup. The pointer held the object until
    // now, which shows that the old reference is dropped even on failure.
    EXPECT_EQ(created.CreateInstance(kUnregistered, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(created) << "a failed creation leaves the pointer empty";
    try {
      // A constructor has no result to return, so the same failure arrives as an exception.
      IDispatchPtr never(kUnregistered, nullptr, CLSCTX_INPROC_SERVER);
      FAIL() << "must raise";
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
    }

    DWORD running = 0;
    // A strong registration holds its own reference to the object until it is revoked, so the
    // revoke is needed for the final count of 0.
    ASSERT_EQ(RegisterActiveObject(static_cast<IDispatch*>(&object), kClass, ACTIVEOBJECT_STRONG, &running), S_OK);
    IDispatchPtr active;
    EXPECT_EQ(active.GetActiveObject(kClass), S_OK);
    EXPECT_EQ(active.GetInterfacePtr(), &object);
    EXPECT_EQ(RevokeActiveObject(running, nullptr), S_OK);
    // A failed lookup also empties the pointer, which still held the object from the call above.
    EXPECT_EQ(active.GetActiveObject(kClass), MK_E_UNAVAILABLE);
    EXPECT_FALSE(active);
  }
  // The block above ends first so that the smart pointers release their objects while COM is still
  // initialized.
  CoUninitialize();
  EXPECT_EQ(object.refs, 0) << "every reference given back";
  EXPECT_EQ(factory.refs, 0);
}

}  // namespace
