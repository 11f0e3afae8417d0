#include "application_object.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <new>

#include <com/sun/star/lang/DisposedException.hpp>

#include "base/text.h"
#include "base/trace.h"
#include "sheet/engine/ids.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace dispid = sb::sheet::engine::dispid;
using sb::sheet::engine::DIID_AppEvents;
using sb::sheet::engine::IID__Application;

namespace {

struct MemberCost {
  long calls = 0;
  std::chrono::nanoseconds time{0};
};
// Only the server's thread serves calls.
std::map<DISPID, MemberCost> profile;

}  // namespace

void CalcObject::PrintCallProfile() {
  if (profile.empty()) return;
  long calls = 0;
  std::chrono::nanoseconds time{0};
  std::fprintf(stderr, "sbcalc: member calls served (id, calls, ms, us a call):\n");
  for (const auto& [id, cost] : profile) {
    std::fprintf(stderr, "  0x%-6lx %9ld %10.1f %8.1f\n", static_cast<long>(id), cost.calls, cost.time.count() / 1e6,
                 cost.time.count() / 1e3 / cost.calls);
    calls += cost.calls;
    time += cost.time;
  }
  std::fprintf(stderr, "  all      %9ld %10.1f %8.1f\n", calls, time.count() / 1e6, time.count() / 1e3 / calls);
}

HRESULT CalcObject::Member(DISPID id, Call& call) {
  static const bool timed = sb::TraceEnabled("calc");
  if (!timed) return Answer(id, call);
  const auto start = std::chrono::steady_clock::now();
  HRESULT hr = Answer(id, call);
  MemberCost& cost = profile[id];
  ++cost.calls;
  cost.time += std::chrono::steady_clock::now() - start;
  return hr;
}

HRESULT CalcObject::Answer(DISPID id, Call& call) {
  try {
    BeforeCall();
    return CalcMember(id, call);
  } catch (const css::lang::DisposedException&) {
    // The bridge to Calc is gone with Calc.
    return RPC_S_SERVER_UNAVAILABLE_HR;
  } catch (const css::uno::Exception& e) {
    std::wstring reason = FromOffice(e.Message);
    return call.Refuse(L"LibreOffice Calc refused the operation" + (reason.empty() ? L"." : L": " + reason));
  }
}

ChildObject::ChildObject(ApplicationObject* app) : app_(app) { app_->AddRef(); }
ChildObject::~ChildObject() { app_->Release(); }
Books& ChildObject::books() const { return app_->books(); }
void ChildObject::BeforeCall() {
  if (BookPtr book = Subject()) app_->burst().Touch(book);
}

std::wstring Refusal(std::wstring_view what, const sb::sheet::Status& status) {
  std::wstring text = L"Cannot ";
  text += what;
  if (!status.message().empty()) text += L": " + status.message();
  return text + L".";
}

std::wstring Refusal(std::wstring_view what, const rtl::OUString& reason) {
  return Refusal(what, sb::sheet::Status::Error(FromOffice(reason)));
}

HRESULT RefuseIndex(Call& call) { return call.Refuse(L"Subscript out of range.", DISP_E_BADINDEX); }

ApplicationObject::ApplicationObject(Office& office, std::function<void()> wake)
    : office_(office),
      inbox_(std::make_shared<ChangeInbox>(std::move(wake))),
      books_(office, [inbox = inbox_](const BookPtr& book) { ListenTo(book, inbox); }),
      events_(&container_, DIID_AppEvents) {}

ApplicationObject::~ApplicationObject() { events_.UnadviseAll(); }

void* ApplicationObject::Interface(REFIID riid) {
  if (riid == IID__Application) return static_cast<IDispatch*>(this);
  if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(&container_);
  return nullptr;
}

HRESULT ApplicationObject::Container::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  return sb::com::CreateEnumConnectionPoints({&outer_->events_}, ppEnum);
}

HRESULT ApplicationObject::Container::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  if (riid != DIID_AppEvents) return CONNECT_E_NOCONNECTION;
  *ppCP = &outer_->events_;
  (*ppCP)->AddRef();
  return S_OK;
}

void ApplicationObject::FireChanges() {
  for (CellChange& change : inbox_->Take()) {
    BookPtr book = change.book.lock();
    if (!book || book->closed) continue;
    if (change.closed) {
      book->closed = true;
      continue;
    }
    try {
      SheetPtr sheet = SheetAt(book, change.sheet);
      if (!sheet) continue;
      RangeRef range{{change.first_row + 1, change.first_column + 1}, {change.last_row + 1, change.last_column + 1}};
      FireSheetChange(sheet, range);
    } catch (const css::uno::Exception&) {
      // The sheet went away before its change could be told.
    }
  }
}

void ApplicationObject::FireSheetChange(const SheetPtr& sheet, const RangeRef& range) {
  std::vector<IUnknown*> sinks = events_.Sinks();
  if (sinks.empty()) return;
  for (IUnknown* s : sinks) s->Release();  // FireInvoke takes its own
  IDispatch* target = NewRange(this, sheet, range);
  IDispatch* sh = NewWorksheet(this, sheet);
  if (target && sh) {
    // Declared order (Sh, Target); rgvarg holds the last argument first.
    VARIANT args[2];
    args[0].vt = VT_DISPATCH;
    args[0].pdispVal = target;
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = sh;
    DISPPARAMS params{args, nullptr, 2, 0};
    events_.FireInvoke(dispid::kSheetChange, &params);
  }
  if (target) target->Release();
  if (sh) sh->Release();
}

HRESULT ApplicationObject::CalcMember(DISPID id, Call& call) {
  switch (id) {
    case dispid::kWorkbooks:
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      return call.Return(NewWorkbooks(this));
    case dispid::kActiveWorkbook: {
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      BookPtr book = books_.Active();
      return call.Return(book ? NewWorkbook(this, book) : nullptr);
    }
    case dispid::kActiveSheet: {
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      BookPtr book = books_.Active();
      SheetPtr sheet = book ? ActiveSheetOf(book) : nullptr;
      return call.Return(sheet ? NewWorksheet(this, sheet) : nullptr);
    }
    case dispid::kVisible:
    case dispid::kInteractive: {
      if (!call.put()) break;
      if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
      bool on = false;
      if (HRESULT hr = call.PutBool(&on); FAILED(hr)) return hr;
      if (id == dispid::kVisible)
        books_.SetVisible(on);
      else
        books_.SetInteractive(on);
      return S_OK;
    }
    default:
      break;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace sb::sbcalc
