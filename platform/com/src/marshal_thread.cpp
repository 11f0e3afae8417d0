// Marshalling between the apartments of this process: the thread channel,
// the copying of variants across apartments, and the stream functions.
#include <vector>

#include "com/marshal.h"
#include "com/safearray.h"
#include "thread_channel.h"

namespace sb::com {

// Gives a reference, owned by the caller, that can be used in `to`. The same apartment gets the
// object itself, a proxy returning to its home gets the real object, and everything else gets a
// new proxy. A proxy whose home is a third apartment is wrapped again, so its calls pass through
// `from`.
IUnknown* WrapAcross(IUnknown* object, bool as_dispatch, const std::shared_ptr<Apartment>& from,
                     const std::shared_ptr<Apartment>& to) {
  if (!object) return nullptr;
  if (from == to) {
    object->AddRef();
    return object;
  }
  if (Proxy* proxy = Proxy::From(object)) {
    // Coming home: the object itself, not a proxy of a proxy.
    if (auto* channel = dynamic_cast<ThreadChannel*>(&proxy->channel()); channel && &channel->home() == to.get()) {
      if (IUnknown* home_object = channel->object()) {
        home_object->AddRef();
        return home_object;
      }
    }
  }
  auto* proxy = new Proxy(std::make_unique<ThreadChannel>(from->Keep(object)), to);
  // The source was typed as a dispatch pointer, so the answer is recorded now and a later query
  // for IDispatch needs no call across.
  if (as_dispatch) proxy->Assume(IID_IDispatch);
  // The cast must go through IDispatch, the same base Proxy::QueryInterface uses for IUnknown, so
  // that the proxy keeps one identity.
  return static_cast<IDispatch*>(proxy);
}

namespace {

bool IsObject(VARTYPE vt) { return vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// Replaces every object in an array of VARIANT (a copy the caller owns).
HRESULT WrapArray(SAFEARRAY* array, const std::shared_ptr<Apartment>& from, const std::shared_ptr<Apartment>& to) {
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_VARIANT) return S_OK;
  // The elements lie in one block, so a single index covers all dimensions: bounds of 2 and 3 give
  // 6 items.
  ULONG count = 1;
  for (UINT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
  VARIANT* items = nullptr;
  if (HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&items)); FAILED(hr)) return hr;
  HRESULT hr = S_OK;
  for (ULONG i = 0; i < count && SUCCEEDED(hr); ++i) {
    VARIANT copy;
    VariantInit(&copy);
    // Plain values are already right from VariantCopy. Nested arrays go back through CopyAcross,
    // which calls this function again for the inner array.
    if (IsObject(items[i].vt) || (items[i].vt & VT_ARRAY)) {
      hr = CopyAcross(items[i], copy, from, to);
      // The old element owns a reference, so it is cleared once its replacement exists. The plain
      // assignment then moves ownership into the array, which is why `copy` itself is not cleared.
      VariantClear(&items[i]);
      items[i] = copy;
    }
  }
  SafeArrayUnaccessData(array);
  return hr;
}

}  // namespace

// Overwrites dst without clearing it, so dst must not own anything on entry. Objects are wrapped
// rather than copied; arrays are copied first and the objects inside the copy replaced, which
// leaves src unchanged.
HRESULT CopyAcross(const VARIANT& src, VARIANT& dst, const std::shared_ptr<Apartment>& from,
                   const std::shared_ptr<Apartment>& to) {
  VariantInit(&dst);
  if (IsObject(src.vt)) {
    dst.vt = src.vt;
    dst.punkVal = WrapAcross(src.punkVal, src.vt == VT_DISPATCH, from, to);
    return S_OK;
  }
  HRESULT hr = VariantCopy(&dst, &src);
  if (FAILED(hr)) return hr;
  // For a by-reference array VariantCopy copies only the pointer, so replacing elements would
  // change the owner's array. Within one apartment the pointers are valid as they are.
  if ((dst.vt & VT_ARRAY) && !(dst.vt & VT_BYREF) && dst.parray && from != to) {
    hr = WrapArray(dst.parray, from, to);
    if (FAILED(hr)) VariantClear(&dst);
  }
  return hr;
}

// Runs `call` in the object's home apartment with the interface `iid`, queried there and released
// there. The object is looked up inside, at the time of the call, because it may be gone by then.
// `call` is skipped when an earlier step fails, so callers that must clean up track whether it
// ran. The lambda captures by reference and relies on RunHere not returning before it has
// finished.
template <class I, class F>
HRESULT ThreadChannel::With(REFIID iid, F call) {
  return home().RunHere([&]() -> HRESULT {
    IUnknown* object = target_->object();
    if (!object) return RPC_E_DISCONNECTED;
    I* face = nullptr;
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&face));
    if (FAILED(hr)) return hr;
    hr = call(face);
    face->Release();
    return hr;
  });
}

// Arguments are copied towards the home apartment on the calling thread, the call is made there,
// and the answer is copied back before the home side lets go of its own.
HRESULT ThreadChannel::Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, UINT* arg_err) {
  std::shared_ptr<Apartment> caller = Apartment::Current();
  std::shared_ptr<Apartment> home_apartment = target_->home();
  std::vector<VARIANT> args(params->cArgs);
  for (UINT i = 0; i < params->cArgs; ++i) {
    if (HRESULT hr = CopyAcross(params->rgvarg[i], args[i], caller, home_apartment); FAILED(hr)) {
      // Only the copies before index i are complete; with a failure at i = 2, elements 0 and 1 are
      // cleared.
      for (UINT j = 0; j < i; ++j) VariantClear(&args[j]);
      return hr;
    }
  }
  bool ran = false;
  HRESULT hr = With<IDispatch>(IID_IDispatch, [&](IDispatch* dispatch) {
    ran = true;
    // The copies keep the order of rgvarg, so the named argument ids still match by position.
    DISPPARAMS copy{args.data(), params->rgdispidNamedArgs, params->cArgs, params->cNamedArgs};
    VARIANT answer;
    VariantInit(&answer);
    HRESULT call = dispatch->Invoke(id, IID_NULL, lcid, flags, &copy, result ? &answer : nullptr, excep, arg_err);
    // The copies hold proxies of the caller's objects owned by this
    // apartment: they are let go here, on their own thread.
    for (VARIANT& a : args) VariantClear(&a);
    if (result) {
      // Failing to carry the answer back turns a successful call into a failure, but never hides
      // an error the call itself returned.
      if (HRESULT hr2 = CopyAcross(answer, *result, home_apartment, caller); FAILED(hr2) && SUCCEEDED(call))
        call = hr2;
      VariantClear(&answer);
    }
    return call;
  });
  // The call never reached the object, for instance because it has no IDispatch, so the copies are
  // still held and are cleared here.
  if (!ran)
    for (VARIANT& a : args) VariantClear(&a);
  return hr;
}

HRESULT ThreadChannel::GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  return With<IDispatch>(IID_IDispatch,
                         [&](IDispatch* d) { return d->GetIDsOfNames(IID_NULL, names, count, lcid, ids); });
}

HRESULT ThreadChannel::GetTypeInfoCount(UINT* count) {
  return With<IDispatch>(IID_IDispatch, [&](IDispatch* d) { return d->GetTypeInfoCount(count); });
}

// With has already queried for `iid`, so reaching the lambda is the answer. The pointer is used
// only for Release, which every COM interface inherits from IUnknown.
HRESULT ThreadChannel::Supports(REFIID iid) {
  return With<IUnknown>(iid, [](IUnknown*) { return S_OK; });
}

HRESULT ThreadChannel::FindConnectionPoint(REFIID iid, IUnknown** out) {
  // Read before entering With: inside the lambda the current apartment is the object's home, not
  // the caller's.
  std::shared_ptr<Apartment> caller = Apartment::Current();
  std::shared_ptr<Apartment> home_apartment = target_->home();
  return With<IConnectionPointContainer>(IID_IConnectionPointContainer, [&](IConnectionPointContainer* c) {
    IConnectionPoint* point = nullptr;
    HRESULT hr = c->FindConnectionPoint(iid, &point);
    if (FAILED(hr)) return hr;
    *out = WrapAcross(point, false, home_apartment, caller);
    point->Release();
    return S_OK;
  });
}

HRESULT ThreadChannel::Advise(IUnknown* sink, DWORD* cookie) {
  std::shared_ptr<Apartment> caller = Apartment::Current();
  // The sink travels the opposite way to a returned object: it lives with the caller and is
  // wrapped for the home apartment.
  IUnknown* there = WrapAcross(sink, false, caller, target_->home());
  bool ran = false;
  HRESULT hr = With<IConnectionPoint>(IID_IConnectionPoint, [&](IConnectionPoint* point) {
    ran = true;
    HRESULT advised = point->Advise(there, cookie);
    // Drops only our own reference, on the home thread; a connection point that accepts the sink
    // holds its own.
    there->Release();
    return advised;
  });
  if (!ran) there->Release();
  return hr;
}

HRESULT ThreadChannel::Unadvise(DWORD cookie) {
  return With<IConnectionPoint>(IID_IConnectionPoint, [&](IConnectionPoint* point) { return point->Unadvise(cookie); });
}

HRESULT ThreadChannel::CreateInstance(REFIID iid, IUnknown** out) {
  std::shared_ptr<Apartment> caller = Apartment::Current();
  std::shared_ptr<Apartment> home_apartment = target_->home();
  return With<IClassFactory>(IID_IClassFactory, [&](IClassFactory* factory) {
    IUnknown* object = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    *out = WrapAcross(object, false, home_apartment, caller);
    // The wrapper in *out keeps the object alive by now, so the factory's reference can go.
    object->Release();
    return S_OK;
  });
}

// Looks only at the apartment's state and makes no call into the object.
HRESULT ThreadChannel::Ping() { return home().ended() ? RPC_E_DISCONNECTED : S_OK; }

// The object `kept` holds, for the calling apartment `apartment`.
HRESULT ObjectFor(const std::shared_ptr<KeptRef>& kept, const std::shared_ptr<Apartment>& apartment,
                  IUnknown** out) {
  // In its own apartment the object is handed out directly. Elsewhere a proxy is made, but only
  // while the home apartment is still running.
  if (kept->home() == apartment) {
    IUnknown* object = kept->object();
    if (!object) return RPC_E_DISCONNECTED;
    object->AddRef();
    *out = object;
    return S_OK;
  }
  if (kept->home()->ended()) return RPC_E_DISCONNECTED;
  *out = static_cast<IDispatch*>(new Proxy(std::make_unique<ThreadChannel>(kept), apartment));
  return S_OK;
}


namespace {

// {8E3C2A51-77D4-4B0F-A6E2-1F5C9B3D0A42}: recognises our own marshal streams.
constexpr IID IID_SbMarshalStream = {0x8E3C2A51, 0x77D4, 0x4B0F, {0xA6, 0xE2, 0x1F, 0x5C, 0x9B, 0x3D, 0x0A, 0x42}};

// The stream a marshalled pointer travels in. It carries the reference
// itself rather than bytes: both ends are in this process.
class MarshalStream final : public IStream {
 public:
  explicit MarshalStream(std::shared_ptr<KeptRef> ref) : ref_(std::move(ref)) {}

  // Moves the reference out under the lock, so one stream can be unmarshalled once; a later taker
  // gets null.
  std::shared_ptr<KeptRef> Take() {
    std::lock_guard lock(mu_);
    return std::move(ref_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // The private IID also answers with the IStream pointer, which CoGetInterfaceAndReleaseStream
    // reads as a MarshalStream. That holds only while IStream is the sole base class.
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream || riid == IID_SbMarshalStream) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    if (read) *read = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override {
    if (position) position->QuadPart = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }

 private:
  ~MarshalStream() = default;
  std::mutex mu_;
  std::shared_ptr<KeptRef> ref_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace
}  // namespace sb::com

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* pUnk, LPSTREAM* ppStm) {
  using namespace sb::com;
  if (!ppStm) return E_INVALIDARG;
  *ppStm = nullptr;
  if (!pUnk) return E_INVALIDARG;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  // Checked before anything is kept, so an interface no proxy could offer fails here, at the
  // sender, and not later at the receiver.
  if (HRESULT hr = CanMarshal(riid); FAILED(hr)) return hr;
  IUnknown* face = nullptr;
  if (HRESULT hr = pUnk->QueryInterface(riid, reinterpret_cast<void**>(&face)); FAILED(hr)) return hr;
  *ppStm = new MarshalStream(apartment->Keep(face));
  face->Release();
  return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM pStm, REFIID iid, LPVOID* ppv) {
  using namespace sb::com;
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!pStm) return E_INVALIDARG;
  MarshalStream* stream = nullptr;
  // Refuses streams of any other kind, yet still releases them: the caller gives up its reference
  // on this path too.
  if (pStm->QueryInterface(IID_SbMarshalStream, reinterpret_cast<void**>(&stream)) != S_OK) {
    pStm->Release();
    return E_INVALIDARG;
  }
  std::shared_ptr<KeptRef> ref = stream->Take();
  // Two references end here: the one from the query above, then the caller's. The marshalled
  // object lives on through `ref`.
  stream->Release();
  pStm->Release();
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  if (!ref) return E_INVALIDARG;
  if (ref->home() == apartment) {
    IUnknown* object = ref->object();
    return object ? object->QueryInterface(iid, ppv) : RPC_E_DISCONNECTED;
  }
  if (ref->home()->ended()) return RPC_E_DISCONNECTED;
  auto* proxy = new Proxy(std::make_unique<ThreadChannel>(std::move(ref)), apartment);
  HRESULT hr = proxy->QueryInterface(iid, ppv);
  // If the query succeeded, its reference keeps the proxy alive; if it failed, this release
  // destroys the proxy.
  proxy->Release();
  return hr;
}
