// Calls between apartments of one process: they run on the object's thread,
// the caller goes on serving its own apartment while it waits, and every
// reference comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/paths.h"
#include "base/text.h"
#include "com/activation.h"
#include "com/error_info.h"
#include "com/apartment.h"
#include "com/marshal.h"
#include "com/running_object_table.h"
#include "sta_thread.h"
#include "test_objects.h"
#include "testsupport/temp_home.h"

// {3D5E7A12-9B2C-4F0E-8A61-2C4D6E8F0A12}: a dual interface with one method of its own.
inline constexpr IID IID_ITestDual = {0x3D5E7A12, 0x9B2C, 0x4F0E, {0x8A, 0x61, 0x2C, 0x4D, 0x6E, 0x8F, 0x0A, 0x12}};

// Deriving from IDispatch is what lets a call on this interface travel as an Invoke by member id,
// so DualProxy can offer the typed method on top of a plain dispatch pointer.
struct ITestDual : IDispatch {
  // Member id 1: the id of the thread that runs it.
  virtual HRESULT STDMETHODCALLTYPE WhereAmI(LONG* thread) = 0;

 protected:
  // Protected and non-virtual: deleting through an interface pointer does not compile, so an
  // object's life ends through Release.
  ~ITestDual() = default;
};

SB_INTERFACE_IID(ITestDual, IID_ITestDual);

namespace comtest {
namespace {

// Offers WhereAmI by two routes, directly and as member 1 of Invoke. A call through DualProxy
// arrives by the second, and both report the thread that actually ran the method.
class DualObject final : public DispatchBase<ITestDual> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // One pointer serves all three ids because ITestDual derives in a single line from IDispatch,
    // and that from IUnknown.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITestDual) {
      *ppv = static_cast<ITestDual*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE WhereAmI(LONG* thread) override {
    *thread = static_cast<LONG>(GetCurrentThreadId());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // A missing result gets the same answer as an unknown id, since WhereAmI below writes straight
    // through that pointer.
    if (id != 1 || !result) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    return WhereAmI(&result->lVal);
  }
};

// What the owner of ITestDual registers in place of generated proxy code.
class DualProxy final : public sb::com::DispatchInterfaceProxy<ITestDual> {
 public:
  using DispatchInterfaceProxy::DispatchInterfaceProxy;
  // Rebuilds the typed call as Invoke of member 1 without arguments and unpacks the VT_I4 answer.
  // The id and the result type must stay in step with DualObject::Invoke.
  HRESULT STDMETHODCALLTYPE WhereAmI(LONG* thread) override {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    // Starts as VT_EMPTY, so if a failed call leaves the result untouched, the type check below
    // yields 0 instead of reading an unset value.
    VariantInit(&result);
    HRESULT hr = dispatch()->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    *thread = result.vt == VT_I4 ? result.lVal : 0;
    return hr;
  }
  // Has the signature that CoRegisterInterfaceProxy takes. The cast to ITestDual matters: the
  // caller reads the void pointer back as exactly that interface.
  static HRESULT Make(IDispatch* dispatch, void** ppv) {
    *ppv = static_cast<ITestDual*>(new DualProxy(dispatch));
    return S_OK;
  }
};

class Apartments : public ::testing::Test {
 protected:
  // S_OK and not S_FALSE: the test thread must not still be in an apartment that an earlier test
  // failed to leave.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    // The apartment ends before the count is compared, so references it held for marshalled
    // pointers must have come back by then as well.
    CoUninitialize();
    EXPECT_EQ(g_live_objects.load(), live_before_) << "every object is released in the end";
  }
  sb::test::TempHome home_;
  // Taken while the fixture is constructed, before the test body makes anything. Comparing with
  // this rather than with zero keeps one test's leak from failing the next.
  const long live_before_ = g_live_objects.load();
};

// Uses up the stream, so callers must not release it and may reuse the variable. A failure is
// recorded without stopping the test, as gtest's ASSERT macros need a void function; callers
// therefore check for null.
template <class I>
I* Unmarshal(IStream* stream, REFIID iid) {
  I* p = nullptr;
  EXPECT_EQ(CoGetInterfaceAndReleaseStream(stream, iid, reinterpret_cast<void**>(&p)), S_OK);
  return p;
}

// Does without the fixture, whose SetUp would already have entered an apartment and turned the
// first S_OK into S_FALSE.
TEST(ApartmentEntry, CountsEntriesAndRefusesAChangeOfKind) {
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // Two calls for two entries: S_FALSE counts as an entry and must be balanced, while the refused
  // change of kind does not.
  CoUninitialize();
  CoUninitialize();
  IStream* stream = nullptr;
  auto* object = new TestObject;
  // The thread has left its apartment by now, so marshalling has to fail without touching the
  // object or the stream pointer.
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(object->Release(), 0u) << "nothing else took a reference";
}

// The stream is filled in on the other thread and read right after the constructor, so this relies
// on StaThread returning only once its start-up function has run.
TEST_F(Apartments, CallsRunOnTheObjectsThreadAndEndWithIt) {
  IStream* stream = nullptr;
  StaThread other([&] {
    auto* object = new TestObject;
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream), S_OK);
    // The stream holds a reference of its own, which keeps the object alive after this one is
    // dropped.
    object->Release();
  });
  IDispatch* proxy = Unmarshal<IDispatch>(stream, IID_IDispatch);
  ASSERT_NE(proxy, nullptr);

  EXPECT_EQ(GetI4(proxy, kThreadId), static_cast<LONG>(other.id()));
  VARIANT sum;
  EXPECT_EQ(Call(proxy, kAdd, DISPATCH_METHOD, {I4(2), I4(40)}, &sum), S_OK);
  EXPECT_EQ(sum.lVal, 42);
  VARIANT child;
  ASSERT_EQ(Call(proxy, kChild, DISPATCH_PROPERTYGET, {}, &child), S_OK);
  ASSERT_EQ(child.vt, VT_DISPATCH);
  EXPECT_EQ(GetI4(child.pdispVal, kValue), 7) << "a result that is an object is a proxy that works here";
  // Releases the child's proxy; without this the child would still count as live in TearDown.
  VariantClear(&child);
  // Zeroed so that the strings are null if the call fills nothing in; SysFreeString accepts null.
  EXCEPINFO excep{};
  EXPECT_EQ(Call(proxy, kFail, DISPATCH_METHOD, {}, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_STREQ(excep.bstrSource, L"TestServer");
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);

  // Hands the raw proxy pointer to a thread without marshalling it, first outside any apartment
  // and then inside one of its own. The two mistakes must give different codes.
  std::thread stranger([&] {
    HRESULT hr = S_OK;
    GetI4(proxy, kThreadId, &hr);
    EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);
    GetI4(proxy, kThreadId, &hr);
    EXPECT_EQ(hr, RPC_E_WRONG_THREAD) << "a proxy belongs to the apartment that unmarshalled it";
    CoUninitialize();
  });
  // Joined before the object's apartment stops, so the codes seen there stem from the calling
  // thread and not from a lost connection.
  stranger.join();

  // The proxy outlives the apartment of its object: calls then fail with a code, and the proxy can
  // still be released.
  other.Stop();
  HRESULT hr = S_OK;
  GetI4(proxy, kThreadId, &hr);
  EXPECT_EQ(hr, RPC_E_DISCONNECTED);
  proxy->Release();
}

TEST_F(Apartments, TheCallerServesItsOwnApartmentWhileItWaits) {
  // A timer of this thread must fire while it waits for the other thread,
  // which waits for exactly that (bounded, so a fault fails rather than hangs).
  static std::atomic<bool> ticked{false};
  // The timer callback can capture nothing, so the flag is static and has to be cleared here, or a
  // repeated run in the same process would start with it already set.
  ticked = false;
  // With no window, the timer arrives as a message in this thread's queue and the callback runs
  // only when this thread dispatches it. That makes the flag proof that the wait inside Call
  // serves messages.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ticked = true; });
  IStream* stream = nullptr;
  StaThread other([&] {
    auto* waiter = new FunctionObject([](VARIANT* result) {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!ticked && std::chrono::steady_clock::now() < limit) Sleep(1);
      if (result) {
        result->vt = VT_BOOL;
        result->boolVal = ticked ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    });
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(waiter), &stream), S_OK);
    waiter->Release();
  });
  IDispatch* waiter = Unmarshal<IDispatch>(stream, IID_IDispatch);
  ASSERT_NE(waiter, nullptr);
  VARIANT answer;
  // If this thread did not dispatch while waiting, the waiter would spin to its 20 second limit
  // and answer VARIANT_FALSE.
  EXPECT_EQ(Call(waiter, 1, DISPATCH_METHOD, {}, &answer), S_OK);
  EXPECT_EQ(answer.boolVal, VARIANT_TRUE) << "timers keep firing during a call";
  KillTimer(nullptr, timer);
  waiter->Release();

  // A call that calls back into this apartment while we wait for it.
  StaThread callee([&] {
    auto* object = new TestObject;
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream), S_OK);
    object->Release();
  });
  IDispatch* object = Unmarshal<IDispatch>(stream, IID_IDispatch);
  ASSERT_NE(object, nullptr);
  // Lives in this apartment, so the nested call can only run while this thread is waiting inside
  // Call; a wait that served nothing would leave both threads stuck.
  auto* mine = new FunctionObject([](VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(GetCurrentThreadId());
    return S_OK;
  });
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  // Borrowed: no reference is added for the argument, so it must not be cleared with VariantClear
  // afterwards.
  arg.pdispVal = mine;
  VARIANT where;
  EXPECT_EQ(Call(object, kCallBack, DISPATCH_METHOD, {arg}, &where), S_OK);
  EXPECT_EQ(where.lVal, static_cast<LONG>(GetCurrentThreadId())) << "the callback ran here, in our apartment";
  object->Release();
  callee.Stop();
  // The callee's release of its proxy comes back as work for this thread, so it has to be pumped
  // before the count is read. What remains is the one reference from construction.
  PumpMessages();
  EXPECT_EQ(mine->refs(), 1u) << "the other apartment gave back its proxy's reference";
  mine->Release();
}

TEST_F(Apartments, MoreReleasesThanAMessageQueueHoldsAllArrive) {
  // 12000 proxies of objects of a thread that is busy meanwhile: their
  // releases wait for it, and none may be lost to a full message queue.
  IStream* stream = nullptr;
  StaThread other([&] {
    auto* object = new TestObject;
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream), S_OK);
    object->Release();
  });
  IDispatch* proxy = Unmarshal<IDispatch>(stream, IID_IDispatch);
  ASSERT_NE(proxy, nullptr);
  // Read once the parent object exists, so the difference counted below is the children alone.
  const long before = g_live_objects.load();
  std::vector<IDispatch*> children;
  for (int i = 0; i < 12000; ++i) {
    VARIANT child;
    ASSERT_EQ(Call(proxy, kChild, DISPATCH_PROPERTYGET, {}, &child), S_OK);
    children.push_back(child.pdispVal);
  }
  EXPECT_EQ(g_live_objects.load(), before + 12000);
  HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Post returns at once, and the thread then blocks without serving its queue, so the releases
  // below pile up. Windows allows 10,000 posted messages per queue by default, which 12000
  // exceeds.
  auto busy = other.Post([go_on] { WaitForSingleObject(go_on, 60000); });
  for (IDispatch* child : children) child->Release();
  SetEvent(go_on);
  // The posted function must have finished with the event before the handle is closed below.
  busy.wait();
  other.Run([] {});  // by now the releases queued before this have run
  EXPECT_EQ(g_live_objects.load(), before);
  CloseHandle(go_on);
  proxy->Release();
}

TEST_F(Apartments, OnlyInterfacesWithProxyCodeMarshal) {
  auto* dual = new DualObject;
  auto* sink = new Sink;
  IStream* stream = nullptr;
  // The object does answer this id, so the refusal comes from the absence of proxy code, unlike
  // the container case below.
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ITestDual, dual, &stream), E_NOINTERFACE);
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(DIID_TestEvents, sink, &stream), E_NOINTERFACE);
  EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IConnectionPointContainer, sink, &stream), E_NOINTERFACE)
      << "the object does not answer it";

  // A dispinterface registered for the dispatch marshaler travels.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Interface\\{3D5E7A11-9B2C-4F0E-8A61-2C4D6E8F0A12}\\ProxyStubClsid32",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t ps[] = L"{00020420-0000-0000-C000-000000000046}";
  // The size is in bytes and includes the terminator, as REG_SZ expects: 38 characters and the
  // null make 39 wide characters.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(ps), sizeof ps), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(DIID_TestEvents, sink, &stream), S_OK);
  stream->Release();  // never read: the reference it held comes back all the same

  ASSERT_EQ(CoRegisterInterfaceProxy(IID_ITestDual, &DualProxy::Make), S_OK);
  ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ITestDual, dual, &stream), S_OK);
  ITestDual* same = Unmarshal<ITestDual>(stream, IID_ITestDual);
  EXPECT_EQ(same, static_cast<ITestDual*>(dual)) << "in its own apartment a pointer unmarshals as itself";
  same->Release();
  // Takes the registration away again; SinkThreadStart's failing case depends on this interface
  // having no proxy code.
  EXPECT_EQ(CoRegisterInterfaceProxy(IID_ITestDual, nullptr), S_OK);
  EXPECT_EQ(CoRegisterInterfaceProxy(IID_IDispatch, &DualProxy::Make), E_INVALIDARG);
  dual->Release();
  sink->Release();
}

TEST_F(Apartments, RunningObjectsAndClassObjectsOfAnotherApartmentArriveAsProxies) {
  DWORD active = 0, registered = 0;
  StaThread other([&] {
    auto* object = new TestObject;
    auto* factory = new TestFactory(object);
    // A strong registration holds its own reference, as the class object's does, so both objects
    // outlive the two releases that follow.
    EXPECT_EQ(RegisterActiveObject(static_cast<IDispatch*>(object), CLSID_TestServer, ACTIVEOBJECT_STRONG, &active),
              S_OK);
    EXPECT_EQ(CoRegisterClassObject(CLSID_TestServer, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registered),
              S_OK);
    factory->Release();
    object->Release();
  });
  IUnknown* running = nullptr;
  ASSERT_EQ(GetActiveObject(CLSID_TestServer, nullptr, &running), S_OK);
  IDispatch* app = nullptr;
  ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
  running->Release();
  EXPECT_EQ(GetI4(app, kThreadId), static_cast<LONG>(other.id()));
  app->Release();

  IDispatch* made = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&made)),
            S_OK);
  // The object reports the other thread although the context asks for an in-process server: the
  // registered class object was called in its own apartment.
  EXPECT_EQ(GetI4(made, kThreadId), static_cast<LONG>(other.id()));
  made->Release();

  // Revoked on the thread that registered them. The second revocation shows that a spent cookie is
  // reported and not silently accepted.
  other.Run([&] {
    EXPECT_EQ(RevokeActiveObject(active, nullptr), S_OK);
    EXPECT_EQ(CoRevokeClassObject(registered), S_OK);
    EXPECT_EQ(CoRevokeClassObject(registered), CO_E_OBJNOTREG);
  });
  EXPECT_EQ(GetActiveObject(CLSID_TestServer, nullptr, &running), MK_E_UNAVAILABLE);
  // This test writes no registry entry for the class, so once the class object is gone there is
  // nothing left to create from.
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&made)),
            REGDB_E_CLASSNOTREG);
}

// The module's start-up of its sink thread: the creator waits on the ready
// event and the thread together, so a thread that fails to marshal and ends
// does not leave it waiting.
struct SinkThreadStart {
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  IStream* stream = nullptr;
  // Run uses this struct until it returns, so a creator must see the thread end before letting the
  // struct go.
  ~SinkThreadStart() {
    CloseHandle(ready);
    CloseHandle(stop);
  }
  static DWORD Run(LPVOID p) {
    auto* self = static_cast<SinkThreadStart*>(p);
    CoInitialize(nullptr);
    auto* object = new DualObject;
    // Fails while ITestDual has no proxy code. The thread then ends with code 1 and never sets the
    // ready event.
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_ITestDual, object, &self->stream))) {
      object->Release();
      CoUninitialize();
      return 1;
    }
    // Set only after the stream is written, so a creator woken by this event may read it.
    SetEvent(self->ready);
    // With a wake mask of 0, messages do not end the wait. It times out every 3 ms and the queue
    // is drained then, so an incoming call may wait about that long; the stop event ends the loop.
    while (MsgWaitForMultipleObjects(1, &self->stop, FALSE, 3, 0) == WAIT_TIMEOUT) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // Ends the apartment while the object still has our reference; later calls through a proxy get
    // RPC_E_DISCONNECTED, and the release below drops that last reference directly.
    CoUninitialize();
    object->Release();
    return 0;
  }
};

TEST_F(Apartments, AThreadThatEndsBeforeMarshallingDoesNotHangItsCreator) {
  {
    SinkThreadStart start;
    HANDLE thread = CreateThread(nullptr, 0, &SinkThreadStart::Run, &start, 0, nullptr);
    HANDLE both[] = {start.ready, thread};
    // Waits for either handle and gets the lowest signalled index: 1 means the thread ended and
    // ready was not set. Waiting on ready alone would use up the whole 20 seconds.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0 + 1);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(thread);
  }
  // With proxy code registered the same start succeeds and the dual
  // interface's own method runs on the sink thread.
  ASSERT_EQ(CoRegisterInterfaceProxy(IID_ITestDual, &DualProxy::Make), S_OK);
  SinkThreadStart start;
  DWORD sink_thread = 0;
  HANDLE thread = CreateThread(nullptr, 0, &SinkThreadStart::Run, &start, 0, &sink_thread);
  HANDLE both[] = {start.ready, thread};
  ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0);
  // This thread is in another apartment than the object, so the pointer is a DualProxy made by the
  // registered function and not the object itself.
  ITestDual* handler = Unmarshal<ITestDual>(start.stream, IID_ITestDual);
  ASSERT_NE(handler, nullptr);
  LONG where = 0;
  EXPECT_EQ(handler->WhereAmI(&where), S_OK);
  EXPECT_EQ(where, static_cast<LONG>(sink_thread));
  SetEvent(start.stop);
  // Only once the thread has ended is its apartment certainly gone, which the next expectation
  // needs.
  EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(handler->WhereAmI(&where), RPC_E_DISCONNECTED);
  handler->Release();
  CloseHandle(thread);
  CoRegisterInterfaceProxy(IID_ITestDual, nullptr);
}

// An apartment that ends just as another thread lets go of its last proxy
// of one of the apartment's objects: both threads finish, whichever of the
// two comes first. The two are started together many times over, as the
// moment that matters is short.
TEST_F(Apartments, EndingWhileAnotherThreadReleasesItsProxyHangsNeither) {
  for (int round = 0; round < 200; ++round) {
    IStream* stream = nullptr;
    // The stream is a plain pointer: setting marshalled after it is written, and reading the flag
    // before using it, is what makes the hand-over between the threads valid.
    std::atomic<bool> marshalled{false}, go{false};
    // A std::thread cannot be joined with a time limit, so the owner reports its end through this
    // promise and a hang becomes a failed test.
    std::promise<void> ended;
    std::future<void> owner_done = ended.get_future();
    std::thread owner([&] {
      CoInitialize(nullptr);
      auto* object = new TestObject;
      EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object), &stream), S_OK);
      object->Release();
      marshalled = true;
      while (!go) PumpMessages();  // the unmarshalling asks this apartment
      CoUninitialize();
      ended.set_value();
    });
    while (!marshalled) std::this_thread::yield();
    // Must come before go is set, since the owner has to be pumping to answer it.
    IDispatch* proxy = Unmarshal<IDispatch>(stream, IID_IDispatch);
    // From here the owner's CoUninitialize and the release below run against each other, in either
    // order.
    go = true;
    if (proxy) proxy->Release();
    if (owner_done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // Destroying a thread that is still joinable would terminate the whole test program, and
      // FAIL returns at once.
      owner.detach();  // stuck for good: nothing more to learn from it
      FAIL() << "the apartment's thread hangs in CoUninitialize (round " << round << ")";
    }
    owner.join();
  }
}

// A registration that cannot be made says why, through the thread's error
// object, so that a server can tell its user more than that it failed.
TEST(Registration, AFailureCarriesItsReasonAsTheErrorObject) {
  sb::test::TempHome home;
  // Has to be in place before the registration is tried, so that the runtime folder cannot be
  // created.
  sb::test::WriteFile(sb::RuntimeDir(), "a file where the runtime folder belongs");
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto* object = new TestObject;
  DWORD cookie = 0;
  EXPECT_EQ(RegisterActiveObject(static_cast<IDispatch*>(object), CLSID_TestServer, ACTIVEOBJECT_STRONG, &cookie),
            E_FAIL);
  IErrorInfo* info = nullptr;
  // Reading the error object also takes it off the thread and gives us the reference. It is
  // fetched right after the failure, before another call can replace it; S_OK shows that one was
  // set.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(info->GetDescription(&text), S_OK);
  EXPECT_EQ(std::wstring(text), sb::FromUtf8(sb::RuntimeDir().string() + " is not a folder; move it away"));
  SysFreeString(text);
  info->Release();
  object->Release();
  CoUninitialize();
}

}  // namespace
}  // namespace comtest
