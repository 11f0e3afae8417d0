// An in-process server for the activation tests: its class object makes
// test objects in the caller's apartment.
#include "test_objects.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  if (clsid != comtest::CLSID_TestServer) return CLASS_E_CLASSNOTAVAILABLE;
  auto* object = new comtest::TestObject;
  auto* factory = new comtest::TestFactory(object);
  object->Release();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
