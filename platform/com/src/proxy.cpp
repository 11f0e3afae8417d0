// The proxy (see proxy.h) and the rules for which interfaces can be marshalled.
#include "proxy.h"

#include <cstring>
#include <cwchar>
#include <unordered_map>

#include "com/marshal.h"
#include "com/typelib_description.h"
#include "win/winreg.h"

namespace sb::com {

namespace {

// Private: asked by Proxy::From to recognise one of our own proxies.
// {5B0D1C7E-3F2A-4E61-9C55-0A2B7D4E9F10}
constexpr IID IID_SbProxy = {0x5B0D1C7E, 0x3F2A, 0x4E61, {0x9C, 0x55, 0x0A, 0x2B, 0x7D, 0x4E, 0x9F, 0x10}};
// The platform's dispatch marshaler, as HKEY_CLASSES_ROOT\Interface names it.
constexpr wchar_t kPSDispatch[] = L"{00020420-0000-0000-C000-000000000046}";

std::array<unsigned char, 16> Key(REFIID iid) {
  std::array<unsigned char, 16> k;
  std::memcpy(k.data(), &iid, 16);
  return k;
}

// How proxies offer the interfaces beyond their built-in ones, by IID: the
// factory of an interface proxy, or null for a registered dispinterface
// (the proxy answers it as IDispatch).
struct FactoryTable {
  std::mutex mu;
  std::map<std::array<unsigned char, 16>, PFNINTERFACEPROXY> factories;
};
FactoryTable& Factories() {
  static FactoryTable table;
  return table;
}

// The proxy the registered type library of `iid` offers (the platform's
// type-library marshaler works from the registration alone, in any
// process).
PFNINTERFACEPROXY FactoryFromTypeLibrary(REFIID iid) {
  ITypeInfo* info = nullptr;
  if (FAILED(LoadRegisteredTypeInfo(iid, &info)) || !info) return nullptr;
  PFNINTERFACEPROXY factory = ProxyFactoryOf(info);
  info->Release();
  return factory;
}

bool IsBuiltIn(REFIID iid) {
  return iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IConnectionPointContainer ||
         iid == IID_IConnectionPoint || iid == IID_IClassFactory;
}

// HKEY_CLASSES_ROOT\Interface\{iid}\ProxyStubClsid32 names the dispatch marshaler.
bool IsRegisteredDispinterface(REFIID iid) {
  wchar_t text[CHARS_IN_GUID];
  if (StringFromGUID2(iid, text, CHARS_IN_GUID) == 0) return false;
  std::wstring path = std::wstring(L"Interface\\") + text + L"\\ProxyStubClsid32";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  wchar_t value[64] = {};
  DWORD type = 0, size = sizeof value - sizeof(wchar_t);
  LSTATUS rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  GUID named{}, wanted{};
  return ParseGuid(value, std::wcslen(value), &named) && ParseGuid(kPSDispatch, std::wcslen(kPSDispatch), &wanted) &&
         named == wanted;
}

// Whether a proxy can offer `iid` (not a built-in one), and with which
// factory (null: as IDispatch). A registration found is remembered, as the
// platform's own proxy lookups are: every proxy of the process asks again
// and again for the same few interfaces, and each look in the registry
// costs several file checks. One that is not found is looked for again.
bool Resolve(REFIID iid, PFNINTERFACEPROXY* factory) {
  FactoryTable& t = Factories();
  {
    std::lock_guard lock(t.mu);
    auto it = t.factories.find(Key(iid));
    if (it != t.factories.end()) {
      *factory = it->second;
      return true;
    }
  }
  *factory = FactoryFromTypeLibrary(iid);
  if (!*factory && !IsRegisteredDispinterface(iid)) return false;
  std::lock_guard lock(t.mu);
  // Another thread may have found or registered it meanwhile: theirs stays.
  *factory = t.factories.emplace(Key(iid), *factory).first->second;
  return true;
}

}  // namespace

HRESULT CanMarshal(REFIID iid) {
  PFNINTERFACEPROXY factory = nullptr;
  if (IsBuiltIn(iid) || Resolve(iid, &factory)) return S_OK;
  return E_NOINTERFACE;
}

Proxy::Proxy(std::unique_ptr<ObjectChannel> channel, std::shared_ptr<Apartment> owner)
    : channel_(std::move(channel)), owner_(std::move(owner)) {}

Proxy::~Proxy() = default;

Proxy* Proxy::From(IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* p = nullptr;
  if (unknown->QueryInterface(IID_SbProxy, &p) != S_OK) return nullptr;
  auto* proxy = static_cast<Proxy*>(static_cast<IDispatch*>(p));
  proxy->Release();
  return proxy;
}

bool Proxy::TryAddRef() {
  ULONG n = refs_.load();
  while (n != 0)
    if (refs_.compare_exchange_weak(n, n + 1)) return true;
  return false;
}

void Proxy::Assume(REFIID iid) {
  std::lock_guard lock(mu_);
  answers_[Key(iid)] = S_OK;
}

HRESULT Proxy::CheckThread() const {
  auto current = Apartment::Current();
  if (!current) return CO_E_NOTINITIALIZED;
  if (current != owner_) return RPC_E_WRONG_THREAD;
  return S_OK;
}

HRESULT Proxy::Supports(REFIID iid) {
  {
    std::lock_guard lock(mu_);
    auto it = answers_.find(Key(iid));
    if (it != answers_.end()) return it->second;
  }
  HRESULT hr = channel_->Supports(iid);
  // Only a definite answer is kept; a failed call may succeed next time.
  if (hr == S_OK || hr == E_NOINTERFACE) {
    std::lock_guard lock(mu_);
    answers_[Key(iid)] = hr;
  }
  return hr;
}

HRESULT Proxy::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_SbProxy) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  PFNINTERFACEPROXY factory = nullptr;
  if (!IsBuiltIn(riid) && !Resolve(riid, &factory)) return E_NOINTERFACE;
  if (HRESULT hr = Supports(riid); hr != S_OK) return hr;
  if (factory) return factory(static_cast<IDispatch*>(this), ppv);
  if (riid == IID_IConnectionPointContainer)
    *ppv = static_cast<IConnectionPointContainer*>(this);
  else if (riid == IID_IConnectionPoint)
    *ppv = static_cast<IConnectionPoint*>(this);
  else if (riid == IID_IClassFactory)
    *ppv = static_cast<IClassFactory*>(this);
  else
    *ppv = static_cast<IDispatch*>(this);  // IDispatch, or a dispinterface it serves
  AddRef();
  return S_OK;
}

ULONG Proxy::AddRef() { return ++refs_; }

ULONG Proxy::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Proxy::GetTypeInfoCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  return channel_->GetTypeInfoCount(count);
}

HRESULT Proxy::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  // Type information does not travel; callers of a proxy use member ids.
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT Proxy::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_INVALIDARG;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  return channel_->GetIDsOfNames(names, count, lcid, ids);
}

HRESULT Proxy::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* arg_err) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;
  if (result) VariantInit(result);
  return channel_->Invoke(id, lcid, flags, params, result, excep, arg_err);
}

HRESULT Proxy::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT Proxy::FindConnectionPoint(REFIID riid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  IUnknown* point = nullptr;
  HRESULT hr = channel_->FindConnectionPoint(riid, &point);
  if (FAILED(hr)) return hr;
  hr = point->QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(out));
  point->Release();
  return hr;
}

HRESULT Proxy::GetConnectionInterface(IID* iid) {
  if (iid) *iid = IID_NULL;
  return E_NOTIMPL;
}

HRESULT Proxy::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT Proxy::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  return channel_->Advise(sink, cookie);
}

HRESULT Proxy::Unadvise(DWORD cookie) {
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  return channel_->Unadvise(cookie);
}

HRESULT Proxy::EnumConnections(IEnumConnections** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT Proxy::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (HRESULT hr = CheckThread(); FAILED(hr)) return hr;
  IUnknown* object = nullptr;
  HRESULT hr = channel_->CreateInstance(riid, &object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

HRESULT Proxy::LockServer(BOOL) { return S_OK; }

HRESULT RegisterDispatchInterface(REFIID iid, const wchar_t* name) {
  wchar_t text[CHARS_IN_GUID];
  if (StringFromGUID2(iid, text, CHARS_IN_GUID) == 0) return E_INVALIDARG;
  const std::wstring path = std::wstring(L"Interface\\") + text;
  auto set = [](const std::wstring& key_path, const wchar_t* value) -> LSTATUS {
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc;
  };
  LSTATUS rc = set(path, name ? name : L"");
  if (rc == ERROR_SUCCESS) rc = set(path + L"\\ProxyStubClsid32", kPSDispatch);
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

}  // namespace sb::com

HRESULT CoRegisterInterfaceProxy(REFIID iid, PFNINTERFACEPROXY factory) {
  using namespace sb::com;
  if (iid == IID_NULL || IsBuiltIn(iid)) return E_INVALIDARG;
  FactoryTable& t = Factories();
  std::lock_guard lock(t.mu);
  if (factory)
    t.factories[Key(iid)] = factory;
  else
    t.factories.erase(Key(iid));
  return S_OK;
}
