/*
 * Answers the server's own automation calls by acting on the application's workbook model. Member
 * picks the handler by id and call kind; the handler then checks the argument count, finds the
 * workbook or sheet by name, reads the remaining arguments and only then acts. Calls that the
 * model or a rule here turns down are answered through Refuse with a sentence for the caller. Open
 * also consults a memory budget that lives as long as the server object. CreateServerObject is the
 * way in and makes sure there is a model to work on.
 */
#include "server_object.h"

#include <cstdio>
#include <new>

#include "base/file_names.h"
#include "base/text.h"
#include "com/safearray.h"
#include "memory_budget.h"
#include "sheetapp/server_ids.h"
#include "sheet/engine/application.h"
#include "sheet/model/cell_ref.h"
#include "sheet/xlsx/xlsx_file.h"

namespace sb::sbsheet {

namespace {

using sb::sheet::CellRef;
using sb::sheet::RangeRef;
using sb::sheet::Workbook;
using sb::sheet::Worksheet;
using sb::sheet::engine::Call;
namespace sd = sb::sheetapp::server_dispid;

class ServerObject final : public sb::sheet::engine::DispatchObject {
 public:
  // The counted reference on the application is held until the destructor, which keeps model_, a
  // plain pointer obtained from it, usable for this object's whole life.
  ServerObject(IDispatch* app, ServerHooks hooks) : app_(app), hooks_(std::move(hooks)) {
    app_->AddRef();
    model_ = sb::sheet::engine::ModelOf(app_);
  }

 protected:
  ~ServerObject() override { app_->Release(); }

  // Each case first checks the kind of call. A break leads to DISP_E_MEMBERNOTFOUND, so reading a
  // method or calling a property is answered just like an unknown id.
  HRESULT Member(DISPID id, Call& call) override {
    switch (id) {
      case sd::kOpen:
        if (!call.method()) break;
        return Open(call);
      case sd::kSave:
        if (!call.method()) break;
        return Save(call);
      case sd::kEdit:
        if (!call.method()) break;
        return Edit(call);
      case sd::kNumberFormat:
        if (!call.get()) break;
        return NumberFormat(call);
      case sd::kUsedRange:
        if (!call.get()) break;
        return UsedRange(call);
      case sd::kDisplayTexts:
      case sd::kComments:
      case sd::kBold:
      case sd::kColumnWidths:
        // These four properties take the same arguments and return the same shape of array, so
        // Block gets the id to tell them apart.
        if (!call.get()) break;
        return Block(call, id);
      case sd::kEditMode: {
        if (!call.put()) break;
        if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
        bool on = false;
        if (HRESULT hr = call.PutBool(&on); FAILED(hr)) return hr;
        // The hook is optional: without one the call still succeeds and changes nothing. Quit
        // treats its hook the same way.
        if (hooks_.set_edit_mode) hooks_.set_edit_mode(on);
        return S_OK;
      }
      case sd::kUnsaved:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(UnsavedBooks());
      case sd::kClose: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        HRESULT answer = S_OK;
        // FindBook writes answer only when it returns null, so the result to hand back is always
        // the one for the failed lookup.
        Workbook* book = FindBook(call, &answer);
        if (!book) return answer;
        if (auto s = model_->CloseWorkbook(book); !s) return call.Refuse(L"Cannot close the workbook: " + s.message());
        return S_OK;
      }
      case sd::kQuit:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (hooks_.quit) hooks_.quit();
        return S_OK;
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Arguments 0 (book) and 1 (sheet): the workbook and sheet so named; null
  // with the call answered when either is unknown.
  Workbook* FindBook(Call& call, HRESULT* answer) {
    std::wstring name;
    if (HRESULT hr = call.Text(0, &name); FAILED(hr)) {
      *answer = hr;
      return nullptr;
    }
    Workbook* book = model_->FindWorkbook(name);
    if (!book) *answer = call.Refuse(L"No workbook named \"" + name + L"\" is open.");
    return book;
  }
  // Looks up the workbook first and leaves FindBook's answer in place if that fails, so the caller
  // hears about the missing workbook and not about the sheet.
  Worksheet* FindSheet(Call& call, HRESULT* answer) {
    Workbook* book = FindBook(call, answer);
    if (!book) return nullptr;
    std::wstring name;
    if (HRESULT hr = call.Text(1, &name); FAILED(hr)) {
      *answer = hr;
      return nullptr;
    }
    Worksheet* sheet = book->FindSheet(name);
    if (!sheet) *answer = call.Refuse(L"The workbook \"" + book->name() + L"\" has no sheet named \"" + name + L"\".");
    return sheet;
  }

  // Gives one name per line, each ended by a newline; an empty text means that every open workbook
  // is saved.
  std::wstring UnsavedBooks() const {
    std::wstring names;
    for (std::size_t i = 0; i < model_->WorkbookCount(); ++i)
      if (Workbook* book = model_->WorkbookAt(i); !book->saved()) names += book->name() + L"\n";
    return names;
  }

  // The workbook is read here, in the server, and named by its file's name.
  HRESULT Open(Call& call) {
    if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
    std::wstring path;
    if (HRESULT hr = call.Text(0, &path); FAILED(hr)) return hr;
    const std::filesystem::path file = sb::PathFromWide(path);
    // The budget is asked before the file is loaded, so a workbook over the limit costs no memory.
    // The charge is recorded only after the model has adopted the workbook, so an opening that
    // fails on the way leaves nothing charged.
    MemoryBudget::Decision budget = memory_.Consider(file);
    if (budget.refusal) return call.Refuse(L"Cannot open \"" + path + L"\": " + *budget.refusal + L".");
    auto loaded = sb::sheet::xlsx::LoadWorkbook(file);
    if (!loaded) return call.Refuse(L"Cannot open \"" + path + L"\": " + loaded.message());
    auto opened = model_->AdoptWorkbook(*loaded);
    if (!opened) return call.Refuse(L"Cannot open \"" + path + L"\": " + opened.message());
    memory_.Charge(*loaded, budget.charge);
    // The caller needs this name, as the other members find the workbook by it and not by its
    // path.
    return call.ReturnText((*opened)->name());
  }

  HRESULT Save(Call& call) {
    if (HRESULT hr = call.Expect(2, 2); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    Workbook* book = FindBook(call, &answer);
    if (!book) return answer;
    std::wstring path;
    if (HRESULT hr = call.Text(1, &path); FAILED(hr)) return hr;
    std::filesystem::path file = sb::PathFromWide(path);
    auto saved = sb::sheet::xlsx::SaveWorkbook(*book, file);
    if (!saved) return call.Refuse(L"Cannot save \"" + book->name() + L"\" as \"" + path + L"\": " + saved.message());
    // Path and saved mark change only after the file was written. A failed save leaves both as
    // they were, so a changed workbook still appears among the unsaved ones.
    book->set_path(file);
    book->set_saved(true);
    // What the save could not keep goes back to the caller to show, one line
    // each, and to the server's standard error (a terminal's, when a person
    // started it; COM's activation gives it none).
    std::wstring warnings;
    for (const auto& w : saved->warnings) {
      std::fprintf(stderr, "sbsheet: saving %s: %s\n", sb::ToUtf8(path).c_str(), sb::ToUtf8(w).c_str());
      warnings += w + L"\n";
    }
    return call.ReturnText(warnings);
  }

  // As a person types into the cell and presses Enter: typed input under
  // the cell's format, and the change is reported as every value change.
  HRESULT Edit(Call& call) {
    if (HRESULT hr = call.Expect(4, 4); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    Worksheet* sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    RangeRef range;
    if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
    std::wstring text;
    if (HRESULT hr = call.Text(3, &text); FAILED(hr)) return hr;
    // A range such as A1:B2 is turned away as a whole; otherwise only its first cell would be
    // edited without the caller noticing.
    if (!range.single())
      return call.Refuse(L"A person edits one cell at a time, not " + sb::sheet::FormatA1(range) + L".");
    if (auto s = sheet->SetInput(range.first, text); !s) return call.Refuse(L"Cannot edit the cell: " + s.message());
    return S_OK;
  }

  HRESULT NumberFormat(Call& call) {
    if (HRESULT hr = call.Expect(3, 3); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    Worksheet* sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    RangeRef range;
    if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
    // For a range of several cells the answer is the format of its top left cell alone: A1:B3
    // gives that of A1.
    return call.ReturnText(sheet->NumberFormat(range.first));
  }

  HRESULT UsedRange(Call& call) {
    if (HRESULT hr = call.Expect(2, 2); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    Worksheet* sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    auto used = sheet->UsedRange();
    // A sheet with no used range gives an empty text, which is a normal answer and not a refusal.
    return call.ReturnText(used ? sb::sheet::FormatA1(*used) : std::wstring());
  }

  // A block as a two-dimensional array indexed (row, column) from 1: the
  // displayed texts, the comments' texts (empty where none), whether each
  // cell is bold; for column widths one row of the block's columns.
  HRESULT Block(Call& call, DISPID what) {
    if (HRESULT hr = call.Expect(3, 3); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    Worksheet* sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    RangeRef range;
    if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
    bool widths = what == sd::kColumnWidths;
    // Widths belong to columns, so the row count is forced to 1. The size check below then counts
    // only columns, and a range of many rows is no obstacle. Being 64 bits wide, rows also keeps
    // the product from overflowing.
    std::int64_t rows = widths ? 1 : range.rows();
    if (rows * range.columns() > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"The range " + sb::sheet::FormatA1(range) + L" is too large to show.");
    // Each bound is a count followed by its lower index, here 1. The range B2:C4 gives 3 rows by 2
    // columns, and its cell C3 lands at index (2, 2).
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1}, {static_cast<ULONG>(range.columns()), 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return E_OUTOFMEMORY;
    for (std::int32_t r = range.first.row; r < range.first.row + rows; ++r) {
      for (std::int32_t c = range.first.column; c <= range.last.column; ++c) {
        LONG index[2] = {r - range.first.row + 1, c - range.first.column + 1};
        VARIANT* slot = nullptr;
        // Yields the address of the element inside the array, so writing through slot fills the
        // array directly with no copy to put back.
        SafeArrayPtrOfIndex(array, index, reinterpret_cast<void**>(&slot));
        if (widths) {
          slot->vt = VT_R8;
          slot->dblVal = sheet->ColumnWidth(c);
          continue;
        }
        if (what == sd::kBold) {
          slot->vt = VT_BOOL;
          // Automation's true is -1, not 1, so the bool is mapped explicitly instead of being
          // assigned.
          slot->boolVal = sheet->Bold({r, c}) ? VARIANT_TRUE : VARIANT_FALSE;
          continue;
        }
        std::wstring text;
        if (what == sd::kComments) {
          const sb::sheet::Comment* comment = sheet->FindComment({r, c});
          // SafeArrayCreate zeroes its elements, so a skipped slot stays a valid VT_EMPTY variant.
          if (!comment) continue;
          text = comment->text;
        } else {
          text = sheet->Text({r, c});
        }
        slot->vt = VT_BSTR;
        // The string is allocated with its length, which keeps any embedded nulls. It belongs to
        // the array from here on and is freed when the array is destroyed.
        slot->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      }
    }
    VARIANT result;
    VariantInit(&result);
    // The type must name both the array and its elements, matching the VT_VARIANT the array was
    // created with, or a caller would misread the contents.
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
    return call.ReturnVariant(&result);
  }

  IDispatch* app_;
  sb::sheet::Application* model_ = nullptr;
  ServerHooks hooks_;
  // The environment is read once, when the server object is made; a later change to the variable
  // has no effect on it.
  MemoryBudget memory_ = MemoryBudget::FromEnvironment();
};

}  // namespace

IDispatch* CreateServerObject(IDispatch* application, ServerHooks hooks) {
  // The constructor and the members use the model without testing it, so an application without
  // one is refused here. Null can also mean that the allocation failed.
  if (!sb::sheet::engine::ModelOf(application)) return nullptr;
  return new (std::nothrow) ServerObject(application, std::move(hooks));
}

}  // namespace sb::sbsheet
