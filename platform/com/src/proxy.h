#pragma once
// The one proxy class. A proxy stands in, in one apartment, for an object
// that lives elsewhere: in another apartment of this process or in another
// process. What differs is only how calls get there, which is its channel.
#include <atomic>
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "apartment_internal.h"
#include "com/connection_point.h"
#include "com/dispatch.h"

namespace sb::com {

// How calls reach one object. Every operation runs on the proxy's apartment
// thread and may serve that apartment's messages while it waits.
class ObjectChannel {
 public:
  virtual ~ObjectChannel() = default;
  virtual HRESULT Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* arg_err) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // S_OK when the object answers QueryInterface for `iid`.
  virtual HRESULT Supports(REFIID iid) = 0;
  // *out: a proxy (in the caller's apartment) for the connection point.
  virtual HRESULT FindConnectionPoint(REFIID iid, IUnknown** out) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  // IClassFactory::CreateInstance on the object; *out: a proxy.
  virtual HRESULT CreateInstance(REFIID iid, IUnknown** out) = 0;
  // S_OK while the object can be reached.
  virtual HRESULT Ping() = 0;
};

// The interfaces a proxy can offer for `iid`: its own built-in ones, a
// registered interface proxy, or a registered dispinterface. E_NOINTERFACE
// when none.
HRESULT CanMarshal(REFIID iid);

class Proxy final : public IDispatch,
                    public IConnectionPointContainer,
                    public IConnectionPoint,
                    public IClassFactory {
 public:
  // Takes the channel; the proxy belongs to `owner`. Reference count 1.
  Proxy(std::unique_ptr<ObjectChannel> channel, std::shared_ptr<Apartment> owner);

  // The proxy behind `unknown`, or null when it is not one (no reference).
  static Proxy* From(IUnknown* unknown);

  ObjectChannel& channel() { return *channel_; }
  const std::shared_ptr<Apartment>& owner() const { return owner_; }
  // Atomically takes a reference unless the count already reached 0 (a
  // proxy on its way out is not brought back).
  bool TryAddRef();
  // Records that the object answers `iid` (known where the proxy is made),
  // sparing a call when it is asked.
  void Assume(REFIID iid);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* arg_err) override;
  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override;
  // IConnectionPoint
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;
  // IClassFactory
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~Proxy();
  // S_OK when the calling thread may use this proxy.
  HRESULT CheckThread() const;
  HRESULT Supports(REFIID iid);

  std::unique_ptr<ObjectChannel> channel_;
  std::shared_ptr<Apartment> owner_;
  std::atomic<ULONG> refs_{1};
  std::mutex mu_;
  std::map<std::array<unsigned char, 16>, HRESULT> answers_;  // Supports, asked once per interface
};

}  // namespace sb::com
