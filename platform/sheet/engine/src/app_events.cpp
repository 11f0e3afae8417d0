/*
 * Connects event sinks to the application through a single connection point: sinks subscribe via
 * the container, and a change is then invoked on them.
 */
#include "sheet/engine/app_events.h"

#include "sheet/engine/ids.h"

namespace sb::sheet::engine {

HRESULT AppEvents::Container::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  return sb::com::CreateEnumConnectionPoints({&events_->point_}, ppEnum);
}

HRESULT AppEvents::Container::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  if (riid != DIID_AppEvents) return CONNECT_E_NOCONNECTION;
  *ppCP = &events_->point_;
  (*ppCP)->AddRef();
  return S_OK;
}

bool AppEvents::HasSinks() const {
  std::vector<IUnknown*> sinks = point_.Sinks();
  // The list holds a reference for each sink, given back here; afterwards only its emptiness
  // matters, not the pointers.
  for (IUnknown* s : sinks) s->Release();
  return !sinks.empty();
}

void AppEvents::FireSheetChange(IDispatch* sh, IDispatch* target) {
  // Declared order (Sh, Target); rgvarg holds the last argument first.
  VARIANT args[2];
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = target;
  args[1].vt = VT_DISPATCH;
  args[1].pdispVal = sh;
  DISPPARAMS params{args, nullptr, 2, 0};
  point_.FireInvoke(dispid::kSheetChange, &params);
}

}  // namespace sb::sheet::engine
