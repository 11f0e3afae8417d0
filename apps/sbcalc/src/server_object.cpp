/*
 * Answers the automation calls that open, edit, inspect and save Calc workbooks, each call
 * arriving in CalcMember with a member id and its arguments. A member checks the kind of access
 * first, then the argument count, then finds its workbook and sheet by name through FindBook and
 * FindSheet, and only then touches the document. Requests that cannot be met come back as refusals
 * with a sentence for the caller, while bad arguments come back as a failed HRESULT. The shared
 * state is the application object, which holds the open books, the current burst and the change
 * event.
 */
#include "server_object.h"

#include <new>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <osl/file.hxx>

#include "application_object.h"
#include "base/text.h"
#include "cell_io.h"
#include "com/safearray.h"
#include "sheet/model/sheet_name.h"
#include "sheetapp/server_ids.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace sd = sb::sheetapp::server_dispid;

// Calc's own filter for the spreadsheet's .xlsx files.
constexpr char kXlsxFilter[] = "Calc MS Excel 2007 XML";

class ServerObject final : public CalcObject {
 public:
  // The application is kept as a counted COM reference, taken here and given back in the
  // destructor, so it must not be null and it outlives this object.
  ServerObject(ApplicationObject* app, sb::sheetapp::ServerHooks hooks) : app_(app), hooks_(std::move(hooks)) {
    app_->AddRef();
  }

 protected:
  ~ServerObject() override { app_->Release(); }

  // A case that breaks out of the switch was reached with the wrong kind of access, such as
  // reading a method, and gets the same DISP_E_MEMBERNOTFOUND as an unknown id.
  HRESULT CalcMember(DISPID id, Call& call) override {
    switch (id) {
      case sd::kOpen:
        if (!call.method()) break;
        return Open(call);
      case sd::kSave:
        if (!call.method()) break;
        return Save(call);
      case sd::kClose: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        HRESULT answer = S_OK;
        BookPtr book = FindBook(call, &answer);
        if (!book) return answer;
        // The burst is ended before the workbook goes, the same order Save keeps before it stores.
        app_->burst().End();
        app_->books().Close(book);
        return S_OK;
      }
      case sd::kEdit:
        if (!call.method()) break;
        return Edit(call);
      case sd::kNumberFormat: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(3, 3); FAILED(hr)) return hr;
        HRESULT answer = S_OK;
        SheetPtr sheet = FindSheet(call, &answer);
        if (!sheet) return answer;
        RangeRef range;
        if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
        // RangeRef counts from 1 and Calc from 0, column first, so C5 is read as
        // getCellByPosition(2, 4). For a larger range only the first cell's format is answered.
        Reference<beans::XPropertySet> cell(
            sheet->sheet->getCellByPosition(range.first.column - 1, range.first.row - 1), UNO_QUERY_THROW);
        return call.ReturnText(FormatCode(*sheet->book, cell));
      }
      case sd::kUsedRange:
        if (!call.get()) break;
        return UsedRange(call);
      case sd::kDisplayTexts:
      case sd::kComments:
        if (!call.get()) break;
        // Both members take the same arguments and answer the same shape of array; the flag alone
        // picks notes over shown texts.
        return Block(call, id == sd::kComments);
      case sd::kUnsaved: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // Each modified workbook adds its name and a line break, so two of them give "A\nB\n" and
        // none gives an empty text. A document without XModifiable is passed over.
        std::wstring names;
        for (const BookPtr& book : app_->books().List()) {
          Reference<util::XModifiable> modifiable(book->document, UNO_QUERY);
          if (modifiable.is() && modifiable->isModified()) names += book->name + L"\n";
        }
        return call.ReturnText(names);
      }
      case sd::kEditMode:
        if (!call.put()) break;
        return call.Refuse(
            L"LibreOffice Calc's edit mode is held in its window, by a person; it cannot be set from here.");
      case sd::kQuit:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // The hook may be empty; the call then succeeds with nothing done.
        if (hooks_.quit) hooks_.quit();
        return S_OK;
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Reads the name from argument 0. The answer is written only when null is returned, so callers
  // start it at S_OK and look at it only after a null.
  BookPtr FindBook(Call& call, HRESULT* answer) {
    std::wstring name;
    if (HRESULT hr = call.Text(0, &name); FAILED(hr)) {
      *answer = hr;
      return nullptr;
    }
    BookPtr book = app_->books().Find(name);
    if (!book) *answer = call.Refuse(L"No workbook named \"" + name + L"\" is open.");
    return book;
  }
  // Reads the workbook from argument 0 and the sheet from argument 1, which is why members that
  // also take a range find it at argument 2. A missing workbook is reported before the sheet name
  // is read.
  SheetPtr FindSheet(Call& call, HRESULT* answer) {
    BookPtr book = FindBook(call, answer);
    if (!book) return nullptr;
    std::wstring name;
    if (HRESULT hr = call.Text(1, &name); FAILED(hr)) {
      *answer = hr;
      return nullptr;
    }
    // The position of the matching name is used as the sheet's index in SheetAt, so this relies on
    // Calc listing names in sheet order.
    const uno::Sequence<rtl::OUString> names = book->document->getSheets()->getElementNames();
    for (sal_Int32 i = 0; i < names.getLength(); ++i)
      if (sb::sheet::SameSheetName(FromOffice(names[i]), name)) return SheetAt(book, i);
    *answer = call.Refuse(L"The workbook \"" + book->name + L"\" has no sheet named \"" + name + L"\".");
    return nullptr;
  }

  HRESULT Open(Call& call) {
    if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
    std::wstring path;
    if (HRESULT hr = call.Text(0, &path); FAILED(hr)) return hr;
    // With an error code passed in, a failing file system check yields false instead of throwing,
    // and ends in the same refusal. A directory is refused too, since it is no regular file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(sb::ToUtf8(path)), ec))
      return call.Refuse(L"Cannot open \"" + path + L"\": there is no such file.");
    try {
      // A person who opens a workbook sees it.
      app_->books().SetVisible(true);
      // The caller gets the workbook's name, which is what FindBook expects in later calls.
      return call.ReturnText(app_->books().Load(path)->name);
    } catch (const lang::IllegalArgumentException& e) {
      return call.Refuse(L"Cannot open \"" + path + L"\": " + FromOffice(e.Message) + L".");
    }
  }

  HRESULT Save(Call& call) {
    if (HRESULT hr = call.Expect(2, 2); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    BookPtr book = FindBook(call, &answer);
    if (!book) return answer;
    std::wstring path;
    if (HRESULT hr = call.Text(1, &path); FAILED(hr)) return hr;
    // The workbook is saved as a person would see it.
    app_->burst().End();
    rtl::OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(ToOffice(path), url) != osl::FileBase::E_None)
      return call.Refuse(L"Cannot save \"" + book->name + L"\" as \"" + path + L"\": that is no file path.");
    uno::Sequence<beans::PropertyValue> args(2);
    // The filter is named outright, so the extension in the path does not decide the format.
    // Overwrite lets an existing file at that path be replaced.
    args.getArray()[0].Name = "FilterName";
    args.getArray()[0].Value <<= rtl::OUString::createFromAscii(kXlsxFilter);
    args.getArray()[1].Name = "Overwrite";
    args.getArray()[1].Value <<= true;
    // storeToURL writes a copy: the document keeps its own location and does not move to the new
    // path.
    try {
      Reference<frame::XStorable>(book->document, UNO_QUERY_THROW)->storeToURL(url, args);
    } catch (const io::IOException& e) {
      return call.Refuse(L"Cannot save \"" + book->name + L"\" as \"" + path +
                         L"\": LibreOffice Calc could not write it" +
                         (e.Message.isEmpty() ? L"." : L" (" + FromOffice(e.Message) + L")."));
    }
    return S_OK;
  }

  HRESULT Edit(Call& call) {
    if (HRESULT hr = call.Expect(4, 4); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    SheetPtr sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    RangeRef range;
    if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
    std::wstring text;
    if (HRESULT hr = call.Text(3, &text); FAILED(hr)) return hr;
    if (!range.single())
      return call.Refuse(L"A person edits one cell at a time, not " + sb::sheet::FormatA1(range) + L".");
    Reference<table::XCell> cell = sheet->sheet->getCellByPosition(range.first.column - 1, range.first.row - 1);
    // The text goes in as typed input, and the event is raised only after the write, so a listener
    // that reads the cell finds the new content.
    WriteCell(*sheet->book, cell, sb::sheet::CellInput::Typed(text));
    app_->FireSheetChange(sheet, range);
    return S_OK;
  }

  HRESULT UsedRange(Call& call) {
    if (HRESULT hr = call.Expect(2, 2); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    SheetPtr sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    // The first move collapses the cursor onto the first used cell, and the second passes true to
    // stretch the selection to the last one. With false in both, only the last cell would be left.
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    const table::CellRangeAddress a =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    // Calc's address counts from 0 and RangeRef from 1, row first: rows 1 to 9 and columns 1 to 3
    // become {2, 2} to {10, 4}, or B2:D10.
    RangeRef range{{a.StartRow + 1, a.StartColumn + 1}, {a.EndRow + 1, a.EndColumn + 1}};
    if (range.single()) {  // an untouched sheet's used area is its first cell
      Reference<table::XCell> cell = sheet->sheet->getCellByPosition(a.StartColumn, a.StartRow);
      Reference<text::XSimpleText> note(
          Reference<css::sheet::XSheetAnnotationAnchor>(cell, UNO_QUERY_THROW)->getAnnotation(), UNO_QUERY_THROW);
      // An empty text tells the caller that the sheet holds nothing. A note alone counts as
      // content, so a sheet with just a note in A1 still answers A1.
      if (cell->getType() == table::CellContentType_EMPTY && note->getString().isEmpty()) return call.ReturnText(L"");
    }
    return call.ReturnText(sb::sheet::FormatA1(range));
  }

  HRESULT Block(Call& call, bool comments) {
    if (HRESULT hr = call.Expect(3, 3); FAILED(hr)) return hr;
    HRESULT answer = S_OK;
    SheetPtr sheet = FindSheet(call, &answer);
    if (!sheet) return answer;
    RangeRef range;
    if (HRESULT hr = call.A1Range(2, &range); FAILED(hr)) return hr;
    // Widened before multiplying, because a sheet of 1,048,576 rows by 16,384 columns has
    // 17,179,869,184 cells, more than 32 bits can hold.
    if (static_cast<std::int64_t>(range.rows()) * range.columns() > sb::sheet::Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"The range " + sb::sheet::FormatA1(range) + L" is too large to show.");
    // Each bound is a count and a lower bound, so both rows and columns of the array start at 1.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(range.rows()), 1}, {static_cast<ULONG>(range.columns()), 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return E_OUTOFMEMORY;
    // From here the variant stands for the array, so one VariantClear on an exception frees the
    // array along with every string already put in it.
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
    try {
      for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
        for (std::int32_t c = range.first.column; c <= range.last.column; ++c) {
          Reference<table::XCell> cell = sheet->sheet->getCellByPosition(c - 1, r - 1);
          std::wstring text;
          if (comments) {
            Reference<text::XSimpleText> note(
                Reference<css::sheet::XSheetAnnotationAnchor>(cell, UNO_QUERY_THROW)->getAnnotation(), UNO_QUERY_THROW);
            text = FromOffice(note->getString());
            // SafeArrayCreate zeroes its elements, so a cell skipped here stays VT_EMPTY. A cell
            // without shown text gets an empty string instead.
            if (text.empty()) continue;
          } else {
            text = DisplayText(cell);
          }
          // Indices count from the range's own corner: for C5:D8, cell D6 lands at {2, 2}.
          LONG index[2] = {r - range.first.row + 1, c - range.first.column + 1};
          VARIANT* slot = nullptr;
          SafeArrayPtrOfIndex(array, index, reinterpret_cast<void**>(&slot));
          slot->vt = VT_BSTR;
          slot->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        }
    } catch (...) {
      VariantClear(&result);
      throw;
    }
    return call.ReturnVariant(&result);
  }

  ApplicationObject* app_;
  sb::sheetapp::ServerHooks hooks_;
};

}  // namespace

// Answers null when memory runs out; the constructor has not run then, so no reference to the
// application is taken.
IDispatch* CreateServerObject(ApplicationObject* application, sb::sheetapp::ServerHooks hooks) {
  return new (std::nothrow) ServerObject(application, std::move(hooks));
}

}  // namespace sb::sbcalc
