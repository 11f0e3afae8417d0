#pragma once
// Objects for the apartment and process tests: a small automation object
// with an event, a child object it hands out, and a sink. Every object counts
// itself, so a test can see that every reference comes back.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <functional>
#include <string>

#include "com/com.h"
#include "com/connection_point_impl.h"
#include "com/server_busy.h"
#include "win/windows.h"

namespace comtest {

// {3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}: the test server's class.
inline constexpr CLSID CLSID_TestServer = {
    0x3D5E7A10, 0x9B2C, 0x4F0E, {0x8A, 0x61, 0x2C, 0x4D, 0x6E, 0x8F, 0x0A, 0x12}};
// {3D5E7A11-9B2C-4F0E-8A61-2C4D6E8F0A12}: its outgoing dispinterface.
inline constexpr IID DIID_TestEvents = {0x3D5E7A11, 0x9B2C, 0x4F0E, {0x8A, 0x61, 0x2C, 0x4D, 0x6E, 0x8F, 0x0A, 0x12}};

// Member ids of the test object.
enum : DISPID {
  kAdd = 1,          // method (a, b) -> a + b
  kEcho = 2,         // method (v) -> v
  kFail = 3,         // method -> DISP_E_EXCEPTION (source, description, scode)
  kFire = 4,         // method (text) -> fires kChanged(child, text) on every sink; -> sinks called
  kChild = 5,        // get -> a new child object
  kThreadId = 6,     // get -> the thread that runs the call
  kBusyFor = 7,      // method (ms): the server rejects calls for that long
  kSleep = 8,        // method (ms)
  kCallBack = 9,     // method (object) -> object's member 1 get, called from here
  kLiveObjects = 10, // get -> objects of these kinds alive in this process
  kProcessId = 11,   // get
  kTurnAway = 12,    // method (ms, text): admits no caller for that long, and meanwhile fires as kFire does
  kChanged = 100,    // the event: (child, text)
  kValue = 1,        // the child's get -> its number
};

inline std::atomic<long> g_live_objects{0};

// Reference counting shared by the test objects.
template <class Base>
class Counted : public Base {
 public:
  Counted() { ++g_live_objects; }
  virtual ~Counted() { --g_live_objects; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG refs() const { return refs_; }

 protected:
  std::atomic<ULONG> refs_{1};
};

template <class Base>
class DispatchBase : public Counted<Base> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = std::wstring(names[i]) == L"Add" ? kAdd : DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
};

inline LONG ArgI4(DISPPARAMS* p, UINT declared) {
  VARIANT v;
  VariantInit(&v);
  VARIANT& arg = p->rgvarg[p->cArgs - 1 - declared];
  if (FAILED(VariantChangeType(&v, &arg, 0, VT_I4))) return 0;
  return v.lVal;
}

class Child final : public DispatchBase<IDispatch> {
 public:
  explicit Child(LONG value) : value_(value) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (id != kValue) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      result->vt = VT_I4;
      result->lVal = value_;
    }
    return S_OK;
  }

 private:
  LONG value_;
};

class TestObject final : public DispatchBase<IDispatch>, public IConnectionPointContainer {
 public:
  TestObject() : events_(this, DIID_TestEvents) {}
  ~TestObject() override { events_.UnadviseAll(); }

  ULONG STDMETHODCALLTYPE AddRef() override { return DispatchBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DispatchBase::Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return sb::com::CreateEnumConnectionPoints({&events_}, out);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    *out = nullptr;
    if (riid != DIID_TestEvents) return CONNECT_E_NOCONNECTION;
    *out = &events_;
    events_.AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* excep, UINT*) override {
    VARIANT ignored;
    VariantInit(&ignored);
    if (!result) result = &ignored;
    HRESULT hr = S_OK;
    switch (id) {
      case kAdd:
        if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        result->vt = VT_I4;
        result->lVal = ArgI4(p, 0) + ArgI4(p, 1);
        break;
      case kEcho:
        if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        hr = VariantCopy(result, &p->rgvarg[0]);
        break;
      case kFail:
        if (excep) {
          *excep = EXCEPINFO{};
          excep->bstrSource = SysAllocString(L"TestServer");
          excep->bstrDescription = SysAllocString(L"The test object refuses.");
          excep->scode = static_cast<SCODE>(0x800A03EC);
        }
        return DISP_E_EXCEPTION;
      case kFire:
        if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        Fire(p->rgvarg[0], result);
        break;
      case kTurnAway: {
        if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        sb::com::SetCallAdmission({[](long) { return false; }, nullptr});
        SetTimer(nullptr, 0, static_cast<UINT>(ArgI4(p, 0)), [](HWND, UINT, UINT_PTR timer, DWORD) {
          sb::com::SetCallAdmission({});
          KillTimer(nullptr, timer);
        });
        Fire(p->rgvarg[0], result);
        break;
      }
      case kChild:
        result->vt = VT_DISPATCH;
        result->pdispVal = new Child(7);
        break;
      case kThreadId:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(GetCurrentThreadId());
        break;
      case kBusyFor: {
        sb::com::SetServerBusy(true);
        SetTimer(nullptr, 0, static_cast<UINT>(ArgI4(p, 0)), [](HWND, UINT, UINT_PTR timer, DWORD) {
          sb::com::SetServerBusy(false);
          KillTimer(nullptr, timer);
        });
        break;
      }
      case kSleep:
        Sleep(static_cast<DWORD>(ArgI4(p, 0)));
        break;
      case kCallBack: {
        if (p->cArgs != 1 || p->rgvarg[0].vt != VT_DISPATCH || !p->rgvarg[0].pdispVal) return DISP_E_TYPEMISMATCH;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        hr = p->rgvarg[0].pdispVal->Invoke(kValue, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr,
                                           nullptr);
        break;
      }
      case kLiveObjects:
        result->vt = VT_I4;
        result->lVal = g_live_objects.load();
        break;
      case kProcessId:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(::getpid());
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    VariantClear(&ignored);
    return hr;
  }

 private:
  // kChanged(child, text) on every sink; `result`: how many were called.
  void Fire(const VARIANT& text, VARIANT* result) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantCopy(&args[0], &text);     // the text, last
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = new Child(42);  // the child, first
    DISPPARAMS event{args, nullptr, 2, 0};
    result->vt = VT_I4;
    result->lVal = events_.FireInvoke(kChanged, &event);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
  }

  sb::com::ConnectionPoint events_;
};

// A class object that hands out one shared TestObject.
class TestFactory final : public Counted<IClassFactory> {
 public:
  explicit TestFactory(TestObject* object) : object_(object) { object_->AddRef(); }
  ~TestFactory() override { object_->Release(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return object_->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  TestObject* object_;
};

// A sink for the test event: records what arrived and, while the event is
// being delivered, calls the child object back.
class Sink final : public DispatchBase<IDispatch> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_TestEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id != kChanged || p->cArgs != 2) return DISP_E_MEMBERNOTFOUND;
    thread = GetCurrentThreadId();
    if (p->rgvarg[0].vt == VT_BSTR) text = p->rgvarg[0].bstrVal ? p->rgvarg[0].bstrVal : L"";
    if (p->rgvarg[1].vt == VT_DISPATCH && p->rgvarg[1].pdispVal) {
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      VARIANT value;
      VariantInit(&value);
      child_call = p->rgvarg[1].pdispVal->Invoke(kValue, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                                                 nullptr, nullptr);
      child_value = value.vt == VT_I4 ? value.lVal : -1;
    }
    ++events;
    return S_OK;
  }

  std::atomic<int> events{0};
  std::atomic<DWORD> thread{0};
  std::wstring text;
  HRESULT child_call = E_FAIL;
  LONG child_value = -1;
};

// An object whose every call runs `body` (for tests that need a call to do
// something particular on its thread).
class FunctionObject final : public DispatchBase<IDispatch> {
 public:
  explicit FunctionObject(std::function<HRESULT(VARIANT*)> body) : body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    return body_(result);
  }

 private:
  std::function<HRESULT(VARIANT*)> body_;
};

// One call by member id with arguments in declared order.
inline HRESULT Call(IDispatch* object, DISPID id, WORD flags, std::initializer_list<VARIANT> args,
                    VARIANT* result = nullptr, EXCEPINFO* excep = nullptr) {
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (result) VariantInit(result);
  return object->Invoke(id, IID_NULL, 0, flags, &params, result, excep, nullptr);
}

inline VARIANT I4(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

inline LONG GetI4(IDispatch* object, DISPID id, HRESULT* hr = nullptr) {
  VARIANT r;
  HRESULT h = Call(object, id, DISPATCH_PROPERTYGET, {}, &r);
  if (hr) *hr = h;
  return SUCCEEDED(h) && r.vt == VT_I4 ? r.lVal : -1;
}

}  // namespace comtest
