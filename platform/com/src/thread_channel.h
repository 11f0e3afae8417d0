#pragma once
// Calls between apartments of this process: the channel of a proxy whose
// object lives on another thread, and the copying of arguments and results
// from one apartment to another.
#include "proxy.h"

namespace sb::com {

class ThreadChannel final : public ObjectChannel {
 public:
  explicit ThreadChannel(std::shared_ptr<KeptRef> target) : target_(std::move(target)) {}

  Apartment& home() const { return *target_->home(); }
  // Only on the home thread.
  IUnknown* object() const { return target_->object(); }

  HRESULT Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* arg_err) override;
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT Supports(REFIID iid) override;
  HRESULT FindConnectionPoint(REFIID iid, IUnknown** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT CreateInstance(REFIID iid, IUnknown** out) override;
  HRESULT Ping() override;

 private:
  // Runs `call` with the object's interface `iid` on the home thread.
  template <class I, class F>
  HRESULT With(REFIID iid, F call);
  std::shared_ptr<KeptRef> target_;
};

// `object`, which the calling thread's apartment `from` may use, as a pointer
// that apartment `to` may use: the object itself when it lives in `to` (or
// `from` is `to`), otherwise a new proxy owned by `to`. AddRef'ed; null for
// null. `as_dispatch` makes the result the proxy's IDispatch.
IUnknown* WrapAcross(IUnknown* object, bool as_dispatch, const std::shared_ptr<Apartment>& from,
                     const std::shared_ptr<Apartment>& to);

// Copies `src` for use in apartment `to` (objects wrapped as above, also in
// arrays of VARIANT); on the thread of `from`. `dst` must be empty.
HRESULT CopyAcross(const VARIANT& src, VARIANT& dst, const std::shared_ptr<Apartment>& from,
                   const std::shared_ptr<Apartment>& to);

// The object `kept` holds, for use in `apartment`: itself when it lives
// there, otherwise a new proxy. RPC_E_DISCONNECTED when its apartment ended.
HRESULT ObjectFor(const std::shared_ptr<KeptRef>& kept, const std::shared_ptr<Apartment>& apartment,
                  IUnknown** out);

}  // namespace sb::com
