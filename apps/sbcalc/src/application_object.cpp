/*
 * Serves the automation calls made on Calc objects and carries changes made in Calc back to
 * clients as SheetChange events. A call enters through Member, which times it when tracing is on,
 * then Answer, which runs BeforeCall and the object's own CalcMember and turns office exceptions
 * into a failure result. For a child object, BeforeCall brings its workbook into the application's
 * burst before the member reaches it. In the other direction, listeners attached to each adopted
 * workbook fill a shared inbox, which FireChanges empties.
 */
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
using sb::sheet::engine::IID__Application;

namespace {

struct MemberCost {
  long calls = 0;
  std::chrono::nanoseconds time{0};
};
// Only the server's thread serves calls.
std::map<DISPID, MemberCost> profile;

}  // namespace

// An entry exists only once a call has been counted, so past the empty check neither division can
// meet a zero count. Times are nanoseconds: 3 calls taking 6,000,000 ns together print as 6.0 ms
// and 2000.0 us a call.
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
  // Read once, at the first call served; a later change of the trace setting has no effect.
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

// Each child holds a reference on the application, so app_ stays valid for books() and BeforeCall
// until the child itself is destroyed.
ChildObject::ChildObject(ApplicationObject* app) : app_(app) { app_->AddRef(); }
ChildObject::~ChildObject() { app_->Release(); }
Books& ChildObject::books() const { return app_->books(); }
// An object whose Subject is null belongs to no workbook and starts no burst.
void ChildObject::BeforeCall() {
  if (BookPtr book = Subject()) app_->burst().Touch(book);
}

std::wstring Refusal(std::wstring_view what, const rtl::OUString& reason) {
  return Refusal(what, sb::sheet::Status::Error(FromOffice(reason)));
}


// The callback captures the shared pointers by value instead of this, so the inbox and editing
// state live as long as anything still holds them. Both members are declared before books_ and
// therefore exist when the captures copy them.
ApplicationObject::ApplicationObject(Office& office, std::function<void()> wake,
                                     std::function<void(bool)> set_editing)
    : office_(office),
      inbox_(std::make_shared<ChangeInbox>(std::move(wake))),
      editing_(std::make_shared<Editing>(std::move(set_editing))),
      books_(office,
             [inbox = inbox_, editing = editing_, context = office.context()](const BookPtr& book) {
               ListenTo(book, inbox);
               WatchEditing(book, context, editing);
             }) {}

ApplicationObject::~ApplicationObject() { events_.UnadviseAll(); }

void* ApplicationObject::Interface(REFIID riid) {
  if (riid == IID__Application) return static_cast<IDispatch*>(this);
  if (riid == IID_IConnectionPointContainer) return events_.container();
  return nullptr;
}

void ApplicationObject::FireChanges() {
  for (CellChange& change : inbox_->Take()) {
    BookPtr book = change.book.lock();
    if (!book || book->closed) continue;
    // A close notice only sets the flag: later changes of that workbook in this batch are skipped,
    // and the next Books::List drops it.
    if (change.closed) {
      book->closed = true;
      continue;
    }
    try {
      SheetPtr sheet = SheetAt(book, change.sheet);
      if (!sheet) continue;
      // The inbox counts rows and columns from 0, RangeRef from 1: rows 0 to 2 of column 1 become
      // {1, 2} to {3, 2}.
      RangeRef range{{change.first_row + 1, change.first_column + 1}, {change.last_row + 1, change.last_column + 1}};
      FireSheetChange(sheet, range);
    } catch (const css::uno::Exception&) {
      // The sheet went away before its change could be told.
    }
  }
}

void ApplicationObject::FireSheetChange(const SheetPtr& sheet, const RangeRef& range) {
  if (!events_.HasSinks()) return;
  IDispatch* target = NewRange(this, sheet, range);
  IDispatch* sh = NewWorksheet(this, sheet);
  // The event needs both objects; the references made here are released afterwards even when only
  // one could be made.
  if (target && sh) events_.FireSheetChange(sh, target);
  if (target) target->Release();
  if (sh) sh->Release();
}

HRESULT ApplicationObject::CalcMember(DISPID id, Call& call) {
  switch (id) {
    case dispid::kWorkbooks:
      // Access of the wrong kind leaves the switch and ends as DISP_E_MEMBERNOTFOUND, like an
      // unknown id.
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
