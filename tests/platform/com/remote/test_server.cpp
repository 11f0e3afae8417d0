// The test server: registers its class object and a running object, then
// serves calls until it is killed or its message loop is told to quit.
#include "test_objects.h"

#include <cstdio>
#include <cstring>

#include "com/activation.h"
#include "com/apartment.h"
#include "com/running_object_table.h"

int main(int argc, char** argv) {
  using namespace comtest;
  // "--never-register": a server that starts and never comes up (it ends by
  // itself after a minute in case nobody stops it).
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--never-register") == 0) {
      Sleep(60000);
      return 4;
    }
  if (FAILED(CoInitialize(nullptr))) return 2;
  auto* object = new TestObject;
  auto* factory = new TestFactory(object);
  DWORD class_cookie = 0, active_cookie = 0;
  // The running object first, so that whoever waits for the class object
  // finds the running object registered too.
  if (FAILED(RegisterActiveObject(static_cast<IDispatch*>(object), CLSID_TestServer, ACTIVEOBJECT_STRONG,
                                  &active_cookie)) ||
      FAILED(
          CoRegisterClassObject(CLSID_TestServer, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &class_cookie))) {
    std::fprintf(stderr, "test server: registration failed\n");
    return 3;
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  CoRevokeClassObject(class_cookie);
  RevokeActiveObject(active_cookie, nullptr);
  factory->Release();
  object->Release();
  CoUninitialize();
  return 0;
}
