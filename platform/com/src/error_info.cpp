/*
 * Keeps one error object per thread and supplies the object that fills that slot. Failing code
 * creates an ErrorObject, fills it through ICreateErrorInfo, queries it for IErrorInfo and passes
 * that to SetErrorInfo. The slot then holds its own reference until GetErrorInfo on the same
 * thread takes it, another object replaces it, or the thread ends.
 */
#include "com/error_info.h"

#include <atomic>
#include <new>
#include <string>

#include "com/bstr.h"

namespace {

// Keeps "never set" apart from "set to empty": the first gives a null BSTR, the second a real BSTR
// of length 0.
BSTR CopyOrNull(const std::wstring& text, bool set) {
  return set ? SysAllocStringLen(text.data(), static_cast<UINT>(text.size())) : nullptr;
}

// The error object CreateErrorInfo makes: written through ICreateErrorInfo,
// read through IErrorInfo. Fields are written once by the thread that fails
// and read later by whoever receives the object, never at the same time.
class ErrorObject final : public ICreateErrorInfo, public IErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // Both bases derive from IUnknown, so a plain cast would be ambiguous. IUnknown is answered
    // through the IErrorInfo base each time, because COM compares IUnknown pointers to decide
    // object identity.
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
      *ppv = static_cast<IErrorInfo*>(this);
    } else if (riid == IID_ICreateErrorInfo) {
      *ppv = static_cast<ICreateErrorInfo*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return Set(source_, hasSource_, text); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override {
    return Set(description_, hasDescription_, text);
  }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return Set(helpFile_, hasHelpFile_, text); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) override {
    if (pGUID == nullptr) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* out) override { return Get(source_, hasSource_, out); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return Get(description_, hasDescription_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* out) override { return Get(helpFile_, hasHelpFile_, out); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = helpContext_;
    return S_OK;
  }

 private:
  ~ErrorObject() = default;

  static HRESULT Set(std::wstring& field, bool& has, LPOLESTR text) {
    // Assigning the string can throw, and no C++ exception may leave a COM method, so it becomes a
    // result code here.
    try {
      has = text != nullptr;
      field = text ? text : L"";
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  static HRESULT Get(const std::wstring& field, bool has, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = CopyOrNull(field, has);
    // A null BSTR counts as a failure only when there was text to copy.
    return (*out != nullptr || !has) ? S_OK : E_OUTOFMEMORY;
  }

  // Starts at 1: that reference belongs to the caller of CreateErrorInfo.
  std::atomic<ULONG> refs_{1};
  GUID guid_{};
  std::wstring source_, description_, helpFile_;
  bool hasSource_ = false, hasDescription_ = false, hasHelpFile_ = false;
  DWORD helpContext_ = 0;
};

// The calling thread's slot; what is left in it when the thread ends is released.
struct ErrorSlot {
  IErrorInfo* info = nullptr;
  ~ErrorSlot() {
    if (info != nullptr) info->Release();
  }
};
thread_local ErrorSlot t_errorSlot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  *pperrinfo = new (std::nothrow) ErrorObject();
  return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so setting the object already in the
  // slot cannot destroy it.
  if (perrinfo != nullptr) perrinfo->AddRef();
  IErrorInfo* old = t_errorSlot.info;
  t_errorSlot.info = perrinfo;
  // Released last: this may run a foreign destructor that uses the slot itself, and by now the
  // slot holds the new value.
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr || dwReserved != 0) return E_INVALIDARG;
  *pperrinfo = t_errorSlot.info;
  // The slot's reference moves to the caller, hence no AddRef. A second call in a row finds null
  // and returns S_FALSE.
  t_errorSlot.info = nullptr;
  return *pperrinfo ? S_OK : S_FALSE;
}
