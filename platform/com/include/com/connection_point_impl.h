#pragma once
// An in-process connection point: the subscription list an object keeps for
// one outgoing interface, and enumerators over subscriptions and points.
//
// The point lives inside its owner (usually as a member) and shares the
// owner's reference count: AddRef and Release forward to the owner, so a
// client holding the point keeps the owner alive. Calls come from the
// owner's own apartment; a mutex still guards the list so that firing from
// a helper thread of the owner cannot tear it.
#include <mutex>
#include <vector>

#include "com/connection_point.h"
#include "com/dispatch.h"

namespace sb::com {

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `owner` is the container (not AddRef'ed: it owns this point), `iid` the
  // outgoing interface.
  ConnectionPoint(IConnectionPointContainer* owner, REFIID iid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  // Cookies start at 1 and are never reused within one point.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

  REFIID iid() const { return iid_; }
  // The subscribed sinks (each the outgoing interface, AddRef'ed for the
  // caller, who releases them), in subscription order.
  std::vector<IUnknown*> Sinks() const;
  // Invokes `dispid` as a method on every sink; the outgoing interface must
  // be a dispinterface or derive from IDispatch. Failures of single sinks
  // do not stop the others. Returns how many sinks were called.
  int FireInvoke(DISPID dispid, DISPPARAMS* params);
  // Ends every subscription (the owner does this when it shuts down).
  void UnadviseAll();

 private:
  IConnectionPointContainer* owner_;
  IID iid_;
  mutable std::mutex mutex_;
  std::vector<CONNECTDATA> connections_;
  DWORD nextCookie_ = 1;
};

// A new enumerator over a copy of `points` (each AddRef'ed by the enumerator).
HRESULT CreateEnumConnectionPoints(const std::vector<IConnectionPoint*>& points, IEnumConnectionPoints** ppEnum);

}  // namespace sb::com
