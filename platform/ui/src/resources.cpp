// The framework's resource search: one guarded chain for the process.
#include "framework/resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct State {
  std::mutex lock;
  std::vector<CDynLinkLibrary*> chain;  // back() was made last, searched first
  HINSTANCE explicit_handle = nullptr;
  HINSTANCE (*source)() = nullptr;
};

// A plain static: this library is unloaded with the last module that uses
// it, and its state must go with it.
State& TheState() {
  static State state;
  return state;
}

std::vector<HINSTANCE> SearchOrder() {
  std::vector<HINSTANCE> order;
  order.push_back(AfxGetResourceHandle());
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  for (auto it = s.chain.rbegin(); it != s.chain.rend(); ++it) order.push_back((*it)->m_hResource);
  return order;
}

}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
  if (!module) return FALSE;
  if (state.bInitialized) return TRUE;
  state.hModule = module;
  state.hResource = module;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL /*bAll*/) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  std::erase_if(s.chain, [&](CDynLinkLibrary* entry) { return entry->m_pState == &state; });
  state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_pState(&state) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.chain.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  std::erase(s.chain, this);
}

HINSTANCE AfxGetResourceHandle() {
  State& s = TheState();
  HINSTANCE (*source)() = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.explicit_handle) return s.explicit_handle;
    source = s.source;
  }
  // The source is asked outside the lock: it calls into the host.
  if (source) {
    if (HINSTANCE h = source()) return h;
  }
  return nullptr;  // the executable, as the resource functions take null
}

void AfxSetResourceHandle(HINSTANCE resource) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.explicit_handle = resource;
}

void AfxSetResourceHandleSource(HINSTANCE (*source)()) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.source = source;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
  for (HINSTANCE h : SearchOrder()) {
    if (FindResourceW(h, name, type)) return h;
  }
  return nullptr;
}

int AfxLoadString(UINT id, LPWSTR buffer, UINT size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = L'\0';
  for (HINSTANCE h : SearchOrder()) {
    int n = LoadStringW(h, id, buffer, static_cast<int>(size));
    if (n > 0) return n;
  }
  return 0;
}
