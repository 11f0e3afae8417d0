/*
 * Keeps the list of sinks connected to one outgoing interface and calls them. Advise stores a sink
 * under a new cookie, Unadvise and UnadviseAll take sinks out, and FireInvoke and the enumerators
 * work on copies of the list. A mutex guards the list and the cookie counter, and each stored
 * entry owns one reference to its sink. The connection point forwards its reference counting to
 * its owner, while the enumerators count for themselves.
 */
#include "com/connection_point_impl.h"

#include <atomic>
#include <new>

namespace sb::com {

namespace {

// One enumerator shape for both lists: Item is CONNECTDATA or IConnectionPoint*.
template <class Interface, class Item>
class Enumerator final : public Interface {
 public:
  // Takes a reference on each item, so the list stays usable after its source has changed; the
  // destructor gives them back. Items must not be null.
  Enumerator(std::vector<Item> items, std::size_t pos) : items_(std::move(items)), pos_(pos) {
    for (auto& item : items_) Ref(item)->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
      *ppv = static_cast<Interface*>(this);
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

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    // `fetched` may be null only for a count of 0 or 1, where the return code alone tells how many
    // items came.
    if (out == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) {
      out[n] = items_[pos_];
      // The caller gets a reference of its own and must release it. With 3 items and pos_ at 2,
      // Next(5) hands out one, sets *fetched to 1 and returns S_FALSE.
      Ref(out[n])->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    std::size_t left = items_.size() - pos_;
    // Stops at the end, so pos_ never exceeds the size: with 3 items and pos_ at 1, Skip(5) moves
    // to 3 and returns S_FALSE.
    pos_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** ppEnum) override {
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = new (std::nothrow) Enumerator(items_, pos_);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~Enumerator() {
    for (auto& item : items_) Ref(item)->Release();
  }
  static IUnknown* Ref(const CONNECTDATA& c) { return c.pUnk; }
  static IUnknown* Ref(IConnectionPoint* p) { return p; }

  // Starts at 1: the creator holds the first reference.
  std::atomic<ULONG> refs_{1};
  std::vector<Item> items_;
  std::size_t pos_;
};

}  // namespace

// The owner is kept without a reference, so it must outlive this object.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer* owner, REFIID iid) : owner_(owner), iid_(iid) {}

ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG ConnectionPoint::Release() { return owner_->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (pIID == nullptr) return E_POINTER;
  *pIID = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (ppCPC == nullptr) return E_POINTER;
  *ppCPC = owner_;
  owner_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (pdwCookie == nullptr) return E_POINTER;
  *pdwCookie = 0;
  if (pUnkSink == nullptr) return E_POINTER;
  IUnknown* sink = nullptr;
  // Asking for iid_ here is what lets FireInvoke cast the stored pointer later. The sink's code
  // runs before the mutex is taken.
  if (FAILED(pUnkSink->QueryInterface(iid_, reinterpret_cast<void**>(&sink))) || sink == nullptr)
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(mutex_);
  try {
    // The counter moves on only after the entry is stored, so a failed attempt uses up no cookie.
    connections_.push_back({sink, nextCookie_});
  } catch (const std::bad_alloc&) {
    sink->Release();
    return E_OUTOFMEMORY;
  }
  *pdwCookie = nextCookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
  IUnknown* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->dwCookie == dwCookie) {
        sink = it->pUnk;
        connections_.erase(it);
        // The erase has invalidated the iterator, so the loop must end here.
        break;
      }
    }
  }
  if (sink == nullptr) return CONNECT_E_NOCONNECTION;
  sink->Release();  // outside the lock: the sink's release may call back
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  try {
    std::vector<CONNECTDATA> copy;
    {
      std::lock_guard lock(mutex_);
      copy = connections_;
    }
    *ppEnum = new Enumerator<IEnumConnections, CONNECTDATA>(std::move(copy), 0);
    return S_OK;
  } catch (const std::bad_alloc&) {
    *ppEnum = nullptr;
    return E_OUTOFMEMORY;
  }
}

// Returns the sinks with a reference added to each, which the caller must release. AddRef runs
// under the lock, so a concurrent Unadvise cannot drop the last reference first.
std::vector<IUnknown*> ConnectionPoint::Sinks() const {
  std::lock_guard lock(mutex_);
  std::vector<IUnknown*> sinks;
  // Reserving first means push_back cannot fail after a reference was taken.
  sinks.reserve(connections_.size());
  for (const auto& c : connections_) {
    c.pUnk->AddRef();
    sinks.push_back(c.pUnk);
  }
  return sinks;
}

int ConnectionPoint::FireInvoke(DISPID dispid, DISPPARAMS* params) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  int called = 0;
  // No lock is held during the calls, so a handler may call Advise or Unadvise; a sink removed
  // meanwhile is still called in this round. Results are ignored, and failed calls count too.
  for (IUnknown* sink : Sinks()) {
    // The sink was asked for iid_, which derives from IDispatch here.
    auto* dispatch = static_cast<IDispatch*>(sink);
    dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params ? params : &none, nullptr,
                     nullptr, nullptr);
    dispatch->Release();
    ++called;
  }
  return called;
}

void ConnectionPoint::UnadviseAll() {
  std::vector<CONNECTDATA> old;
  {
    std::lock_guard lock(mutex_);
    // Empties the list under the lock and releases afterwards; a second call finds nothing to do.
    old.swap(connections_);
  }
  for (auto& c : old) c.pUnk->Release();
}

HRESULT CreateEnumConnectionPoints(const std::vector<IConnectionPoint*>& points, IEnumConnectionPoints** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  try {
    *ppEnum = new Enumerator<IEnumConnectionPoints, IConnectionPoint*>(points, 0);
    return S_OK;
  } catch (const std::bad_alloc&) {
    *ppEnum = nullptr;
    return E_OUTOFMEMORY;
  }
}

}  // namespace sb::com
