#pragma once
// The automation objects of the member table over Calc, one class per object
// of the spreadsheet's object model, as the spreadsheet's own engine has
// them: the same members, arguments, results and refusals, with Calc's
// documents, sheets and cells behind them.
//
// Every call's exceptions from Calc are turned into what a caller of the
// spreadsheet meets: a Calc gone away (its bridge disposed) is the failed call
// of a dead server, RPC_S_SERVER_UNAVAILABLE (0x800706BA); anything Calc
// refuses is the spreadsheet's refusal, DISP_E_EXCEPTION with Calc's message.
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include "books.h"
#include "sheet/engine/dispatch_object.h"
#include "sheet/engine/member_arguments.h"
#include "sheet/model/cell_ref.h"
#include "sheet/model/status.h"

namespace sb::sbcalc {

using sb::sheet::CellRef;
using sb::sheet::RangeRef;
using sb::sheet::engine::Call;

class ApplicationObject;

// One sheet of a workbook, shared by the objects made from one Worksheet
// object (its ranges, comments, fonts): what Calc gave once is asked once.
struct SheetRef {
  BookPtr book;
  css::uno::Reference<css::sheet::XSpreadsheet> sheet;
  // Calc's notes object of a sheet goes on naming the sheet's position when
  // it was asked for, whatever moves later: it is kept with that position
  // and asked for again when the sheet has moved.
  css::uno::Reference<css::sheet::XSheetAnnotations> notes;
  sal_Int32 notes_index = -1;
  // The cells with a note, read once from Calc for a writer of comments
  // (AddComment, the export's call for every row) and kept up to date by
  // this sheet's own writes; empty until then.
  std::optional<std::set<CellRef>> noted;
  // Calc's last column and row, from 0 (its sheets are narrower than the
  // spreadsheet's); asked for when first needed.
  sal_Int32 last_column = -1, last_row = -1;
};
using SheetPtr = std::shared_ptr<SheetRef>;

class CalcObject : public sb::sheet::engine::DispatchObject {
 public:
  // With SHEETBOND_TRACE=calc every member call is counted and timed, by
  // member id; this prints the table (calls, time, time a call) on stderr.
  static void PrintCallProfile();

 protected:
  HRESULT Member(DISPID id, Call& call) final;
  virtual HRESULT CalcMember(DISPID id, Call& call) = 0;
  // Before each call, inside the guard that turns Calc's exceptions into
  // answers.
  virtual void BeforeCall() {}

 private:
  HRESULT Answer(DISPID id, Call& call);
};

// Every object but the application keeps the application alive.
class ChildObject : public CalcObject {
 protected:
  explicit ChildObject(ApplicationObject* app);
  ~ChildObject() override;
  ApplicationObject* app() const { return app_; }
  Books& books() const;
  // The workbook the object belongs to, which a call holds in the burst
  // (burst.h); null for none.
  virtual BookPtr Subject() const { return nullptr; }
  void BeforeCall() final;

 private:
  ApplicationObject* app_;
};

IDispatch* NewWorkbooks(ApplicationObject* app);
IDispatch* NewWorkbook(ApplicationObject* app, BookPtr book);
IDispatch* NewWorksheets(ApplicationObject* app, BookPtr book);
IDispatch* NewWorksheet(ApplicationObject* app, SheetPtr sheet);
IDispatch* NewRange(ApplicationObject* app, SheetPtr sheet, const RangeRef& range);
IDispatch* NewComment(ApplicationObject* app, SheetPtr sheet, CellRef cell);
IDispatch* NewFont(ApplicationObject* app, SheetPtr sheet, const RangeRef& range);

// The sheet of a book at an index from 0, or the active one; null when none.
SheetPtr SheetAt(const BookPtr& book, sal_Int32 index);
SheetPtr ActiveSheetOf(const BookPtr& book);
// Makes `sheet` its workbook's active sheet.
void ActivateSheet(const SheetPtr& sheet);

// The range a Range object of this server stands for, when `unknown` is
// one (on `sheet`'s sheet, when given).
bool RangeOf(IUnknown* unknown, const SheetRef* sheet, RangeRef* out);

using sb::sheet::engine::Refusal;
using sb::sheet::engine::RefuseIndex;
// "Cannot <what>: <reason>." with Calc's reason.
std::wstring Refusal(std::wstring_view what, const rtl::OUString& reason);

}  // namespace sb::sbcalc
