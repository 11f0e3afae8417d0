#pragma once
// The automation objects of the engine, one class per object of the
// spreadsheet's object model, and the factories that wrap model objects.
// Each factory hands out one reference (null only when memory runs out).
#include <memory>
#include <string_view>

#include "com/dispatch.h"
#include "sheet/engine/dispatch_object.h"
#include "sheet/engine/member_arguments.h"
#include "sheet/model/application.h"
#include "sheet/model/cell_ref.h"
#include "sheet/model/status.h"
#include "sheet/model/workbook.h"
#include "sheet/model/worksheet.h"

namespace sb::sheet::engine {

class ApplicationObject;

// Every object but the application keeps the application alive, so the model
// outlives each of its wrappers.
class ChildObject : public DispatchObject {
 protected:
  explicit ChildObject(ApplicationObject* app);
  ~ChildObject() override;
  sb::sheet::Application& model() const;
  ApplicationObject* app() const { return app_; }

 private:
  ApplicationObject* app_;
};

IDispatch* NewWorkbooks(ApplicationObject* app);
IDispatch* NewWorkbook(ApplicationObject* app, std::shared_ptr<Workbook> book);
IDispatch* NewWorksheets(ApplicationObject* app, std::shared_ptr<Workbook> book);
IDispatch* NewWorksheet(ApplicationObject* app, std::shared_ptr<Worksheet> sheet);
IDispatch* NewRange(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range);
IDispatch* NewComment(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, CellRef cell);
IDispatch* NewFont(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range);

// The wrapper of a model sheet or book that is open in `model`; null when
// it is not (any more).
std::shared_ptr<Worksheet> SharedSheet(Worksheet* sheet);
std::shared_ptr<Workbook> SharedBook(sb::sheet::Application& model, Workbook* book);

// The range a Range object of this engine stands for, when `unknown` is one
// (on `sheet`, when given).
bool RangeOf(IUnknown* unknown, const Worksheet* sheet, RangeRef* out);



}  // namespace sb::sheet::engine
