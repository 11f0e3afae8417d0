/*
 * Describes IAppEventHandler and its class as a type library and supplies the proxy that carries
 * the interface's calls to an object in another apartment. The description points to MakeProxy,
 * which wraps an IDispatch, and the proxy forwards its two methods through it by member number.
 */
#include "livelink/sbond_lib.h"

#include "com/marshal.h"

namespace {

// How the main thread calls the sink's object in its own apartment.
class AppEventHandlerProxy final : public sb::com::DispatchInterfaceProxy<IAppEventHandler> {
 public:
  using DispatchInterfaceProxy::DispatchInterfaceProxy;
  // 1 and 2 must match the numbers the member list below gives Enable and Disable; swapped, a
  // connect would run Disable.
  HRESULT STDMETHODCALLTYPE Enable() override { return CallMethod(1); }
  HRESULT STDMETHODCALLTYPE Disable() override { return CallMethod(2); }
};

// The pointer is converted to IAppEventHandler before it becomes a void*, because the main thread
// casts it straight back to that type.
HRESULT MakeProxy(IDispatch* dispatch, void** ppv) {
  if (!dispatch || !ppv) return E_POINTER;
  *ppv = static_cast<IAppEventHandler*>(new AppEventHandlerProxy(dispatch));
  return S_OK;
}

}  // namespace

const sb::com::TypeLibDescription& SbondTypeLibrary() {
  using sb::com::Member;
  // Built at the first call and kept as a static, so the returned reference stays valid after the
  // call.
  static const sb::com::TypeLibDescription library{
      .libid = LIBID_SbondLib,
      .name = L"SbondLib",
      .helpString = L"Sbond 1.0 Type Library",
      .majorVersion = 1,
      .minorVersion = 0,
      .lcid = kSbondLibLocale,
      .imports = {LIBID_stdole},
      .interfaces = {{.iid = IID_IAppEventHandler,
                      .name = L"IAppEventHandler",
                      .helpString = L"IAppEventHandler Interface",
                      .typeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                      .members = {Member<&IAppEventHandler::Enable>(L"Enable", 1, L"method Enable"),
                                  Member<&IAppEventHandler::Disable>(L"Disable", 2, L"method Disable")},
                      .proxy = &MakeProxy}},
      .classes = {{.clsid = CLSID_AppEventHandler,
                   .name = L"AppEventHandler",
                   .helpString = L"AppEventHandler Class",
                   .defaultInterface = IID_IAppEventHandler}}};
  return library;
}

SB_EXPORT_TYPELIB(SbondTypeLibrary)
