/*
 * Implements the client commands by turning each command line into calls on the running server and
 * printing what comes back. RunClientCommand matches the command and its argument count, opens a
 * CommandSession and hands it to one function per command. Cell contents, names and activation go
 * through the application object, while files, typed entries, display texts and quitting go
 * through the server's own object. Failures travel as exceptions to RunClientCommand, which prints
 * them and picks the exit status. Ending edit mode is the exception: it opens no session.
 */
#include "sheetapp/client.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "com/apartment.h"
#include "com/com_ptr.h"
#include "com/running_object_table.h"
#include "com/safearray.h"
#include "com/variant_t.h"
#include "sheetapp/automation.h"
#include "sheetapp/serve.h"
#include "sheetapp/server_ids.h"
#include "sheet/engine/ids.h"
#include "sheet/model/cell_ref.h"
#include "sheetapp/tsv.h"

namespace sb::sheetapp {

namespace {

namespace d = sb::sheet::engine::dispid;
namespace sd = server_dispid;
using sb::sheet::engine::CLSID_Application;

// An apartment for the length of one command.
struct Apartment {
  // When this throws, the destructor does not run, so CoUninitialize is called only for an
  // apartment that was really entered.
  Apartment() {
    if (FAILED(CoInitialize(nullptr))) throw Failure{"cannot enter a COM apartment"};
  }
  ~Apartment() { CoUninitialize(); }
};

// The running server for one command: the apartment is entered first and
// left last.
class CommandSession : Apartment, public Session {};

// The server is another process with its own working folder, so a relative name must be resolved
// here. In /home/u/b, "../a.xlsx" becomes /home/u/a.xlsx. The dots are removed by text alone, so
// the file need not exist yet, which Save relies on.
_variant_t Absolute(const std::string& file) {
  return _variant_t(sb::WideFromPath(std::filesystem::absolute(file).lexically_normal()).c_str());
}

void PrintLine(const std::wstring& text) { std::printf("%s\n", Narrow(text).c_str()); }

int Open(Session& s, const std::string& file) {
  PrintLine(AsText(Must(s.server(), sd::kOpen, DISPATCH_METHOD, {Absolute(file)})));
  return 0;
}

int Save(Session& s, const std::string& book, const std::string& file) {
  s.Book(book);  // an unknown name gets its own message
  // The save went through; what it could not keep of the file comes back
  // as lines to show.
  std::istringstream warnings(Narrow(AsText(Must(s.server(), sd::kSave, DISPATCH_METHOD, {W(book), Absolute(file)}))));
  // Warnings go to standard error and leave the exit status at 0, so a script still sees the save
  // as done.
  for (std::string line; std::getline(warnings, line);)
    std::fprintf(stderr, "%s: warning: %s\n", ProgramName().c_str(), line.c_str());
  return 0;
}

// Workbooks with unsaved changes are not lost without a word: at a terminal
// the person is asked, elsewhere the quit is refused unless --discard.
int Quit(Session& s, bool discard) {
  // The names arrive one a line; lines a.xlsx and b.xlsx become "a.xlsx", "b.xlsx" in the message.
  // An empty text means nothing is unsaved, and the quit goes ahead without a question.
  std::wstring unsaved = AsText(Must(s.server(), sd::kUnsaved, DISPATCH_PROPERTYGET));
  if (!unsaved.empty() && !discard) {
    std::string names;
    std::istringstream lines(Narrow(unsaved));
    for (std::string name; std::getline(lines, name);) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    // Descriptor 0 is standard input, where the answer would come from; with a pipe or a file
    // there, nobody can be asked.
    if (!isatty(0)) throw Failure{"not quitting: unsaved changes in " + names + " (save them, or quit --discard)"};
    std::printf("Unsaved changes in %s. Quit and discard them? [y/N] ", names.c_str());
    std::fflush(stdout);
    std::string answer;
    // End of input and every answer but y, Y or yes count as no: the server is left running and
    // the status is 1.
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) return 1;
  }
  Must(s.server(), sd::kQuit, DISPATCH_METHOD);
  return 0;
}

int Close(Session& s, const std::string& book) {
  // The result is dropped; the lookup is here so that an unknown name fails with Book's message
  // before the close is sent.
  s.Book(book);
  Must(s.server(), sd::kClose, DISPATCH_METHOD, {W(book)});
  return 0;
}

int Books(Session& s) {
  IDispatchPtr books = MustObject(s.app(), d::kWorkbooks);
  long n = static_cast<LONG>(Must(books, d::kCount, DISPATCH_PROPERTYGET));
  // The collection counts from 1, so three workbooks are asked for as items 1, 2 and 3.
  for (long i = 1; i <= n; ++i)
    PrintLine(AsText(Must(MustObject(books, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return 0;
}

int Sheets(Session& s, const std::string& book) {
  IDispatchPtr sheets = MustObject(s.Book(book), d::kWorksheets);
  long n = static_cast<LONG>(Must(sheets, d::kCount, DISPATCH_PROPERTYGET));
  for (long i = 1; i <= n; ++i)
    PrintLine(AsText(Must(MustObject(sheets, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return 0;
}

int Set(Session& s, const std::string& book, const std::string& sheet, const std::string& cell,
        const std::string& text) {
  // Looked up only for the messages about an unknown workbook or sheet. The edit itself names both
  // by text, and the cell address is left for the server to judge.
  s.Sheet(s.Book(book), book, sheet);
  Must(s.server(), sd::kEdit, DISPATCH_METHOD, {W(book), W(sheet), W(cell), W(text)});
  return 0;
}

// As a person clicks the workbook's window and then the sheet's tab: both
// become active, so the application's ActiveSheet is that sheet.
int Activate(Session& s, const std::string& book, const std::string& sheet) {
  // Both are found before either is activated, so a misspelled sheet name leaves the active
  // workbook as it was.
  IDispatchPtr workbook = s.Book(book);
  IDispatchPtr target = s.Sheet(workbook, book, sheet);
  Must(workbook, d::kActivate, DISPATCH_METHOD);
  Must(target, d::kActivate, DISPATCH_METHOD);
  return 0;
}

// Throws on text that is not an A1 address, with the parser's reason in the message. Get calls it
// for this check alone.
sb::sheet::CellRef ParseCell(const std::string& cell) {
  auto parsed = sb::sheet::ParseA1(sb::FromUtf8(cell));
  if (!parsed) throw Failure{"\"" + cell + "\" is no cell: " + Narrow(parsed.message())};
  return *parsed;
}

// The block goes in as one write of the range's Value: one change event.
int Paste(Session& s, const std::string& book, const std::string& sheet, const std::string& cell,
          const std::string& tsv_file) {
  // The address, the file and the size of the block are all checked before the sheet is looked up,
  // so a bad argument changes nothing there.
  sb::sheet::CellRef corner = ParseCell(cell);
  std::ifstream in(tsv_file, std::ios::binary);
  if (!in) throw Failure{"cannot read \"" + tsv_file + "\""};
  std::stringstream text;
  text << in.rdbuf();
  auto rows = ParseTsv(text.str());
  if (rows.empty() || rows[0].empty()) throw Failure{"\"" + tsv_file + "\" holds no cells"};
  // ParseTsv fills short rows, so the first row's length is the width of all. Three rows of two
  // cells pasted at B2 end at row 2+3-1 = 4 and column 2+2-1 = 3, which is C4.
  sb::sheet::CellRef last{static_cast<std::int32_t>(corner.row + rows.size() - 1),
                          static_cast<std::int32_t>(corner.column + rows[0].size() - 1)};
  if (!sb::sheet::IsValidCell(last)) throw Failure{"the pasted block does not fit on the sheet"};
  IDispatchPtr target = s.Sheet(s.Book(book), book, sheet);
  // Rows are the first dimension and columns the second, both with lower bound 1; this is why the
  // indexes below are r + 1 and c + 1.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows.size()), 1}, {static_cast<ULONG>(rows[0].size()), 1}};
  _variant_t block;
  block.vt = VT_ARRAY | VT_VARIANT;
  block.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!block.parray) throw Failure{"the pasted block is too large"};
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      LONG index[2] = {static_cast<LONG>(r + 1), static_cast<LONG>(c + 1)};
      // Each cell is sent as a string, an empty one as an empty string; nothing is turned into a
      // number on this side.
      _variant_t v(rows[r][c].c_str());
      // SafeArrayPutElement stores its own copy, so `v` may be freed at the end of each pass.
      SafeArrayPutElement(block.parray, index, &v);
    }
  IDispatchPtr range = MustObject(target, d::kRange,
                                  {W(cell), _variant_t(sb::sheet::FormatA1(last).c_str())});
  Must(range, d::kValue, DISPATCH_PROPERTYPUT, {block});
  return 0;
}

// Names the variant's type and not how the cell looks. Only VT_R8 counts as a number; a date or
// currency variant would come out as "other".
const char* KindOf(const _variant_t& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return "empty";
    case VT_BSTR:
      return "text";
    case VT_R8:
      return "number";
    case VT_BOOL:
      return "boolean";
    case VT_ERROR:
      return "error";
    default:
      return "other";
  }
}

int Get(Session& s, const std::string& book, const std::string& sheet, const std::string& cell) {
  ParseCell(cell);
  IDispatchPtr target = s.Sheet(s.Book(book), book, sheet);
  IDispatchPtr range = MustObject(target, d::kRange, {W(cell)});
  _variant_t value = Must(range, d::kValue, DISPATCH_PROPERTYGET);
  // Booleans and error values as the spreadsheet spells them.
  std::wstring shown = value.vt == VT_BOOL    ? std::wstring(value.boolVal ? L"TRUE" : L"FALSE")
                       : value.vt == VT_ERROR ? AsText(Must(range, d::kText, DISPATCH_PROPERTYGET))
                                              : AsText(value);
  std::printf("value: %s (%s)\n", Narrow(shown).c_str(), KindOf(value));
  std::printf("text: %s\n", Narrow(AsText(Must(range, d::kText, DISPATCH_PROPERTYGET))).c_str());
  std::printf("format: %s\n",
              Narrow(AsText(Must(s.server(), sd::kNumberFormat, DISPATCH_PROPERTYGET, {W(book), W(sheet), W(cell)})))
                  .c_str());
  // A cell with a comment answers with an object, whose text is then fetched by a method call; any
  // other answer is shown as (none).
  _variant_t comment = Must(range, d::kComment, DISPATCH_PROPERTYGET);
  if (comment.vt == VT_DISPATCH && comment.pdispVal) {
    _variant_t text = Must(comment.pdispVal, d::kText, DISPATCH_METHOD);
    std::printf("comment: %s\n", Narrow(AsText(text)).c_str());
  } else {
    std::printf("comment: (none)\n");
  }
  return 0;
}

// Reads one string without copying the variant: `slot` points into the array and must not be
// freed. A position outside the array, a value that is no string and an empty string all give
// empty text, so a caller that must tell them apart has to look at the slot itself.
std::wstring Element(SAFEARRAY* array, LONG row, LONG column) {
  LONG index[2] = {row, column};
  VARIANT* slot = nullptr;
  if (FAILED(SafeArrayPtrOfIndex(array, index, reinterpret_cast<void**>(&slot)))) return {};
  return slot->vt == VT_BSTR && slot->bstrVal ? std::wstring(slot->bstrVal, SysStringLen(slot->bstrVal))
                                              : std::wstring();
}

// The used range as a table with the sheet's row numbers and column letters;
// a cell with a comment is marked "*" and its comment listed below.
int Show(Session& s, const std::string& book, const std::string* sheet_name) {
  // A null `sheet_name` stands for the workbook's active sheet, whose name is fetched here because
  // the server's members take names.
  IDispatchPtr workbook = s.Book(book);
  std::string sheet = sheet_name
                          ? *sheet_name
                          : Narrow(AsText(Must(MustObject(workbook, d::kActiveSheet), d::kName, DISPATCH_PROPERTYGET)));
  s.Sheet(workbook, book, sheet);
  std::wstring used = AsText(Must(s.server(), sd::kUsedRange, DISPATCH_PROPERTYGET, {W(book), W(sheet)}));
  std::printf("%s\n", sheet.c_str());
  if (used.empty()) {
    std::printf("(empty)\n");
    return 0;
  }
  auto range = *sb::sheet::ParseA1Range(used);
  const std::int32_t columns = range.columns();
  std::vector<std::vector<std::wstring>> cells;
  std::vector<std::pair<std::wstring, std::wstring>> notes;
  // In slices, so that a big sheet never makes one huge reply.
  constexpr std::int32_t kSlice = 2000;
  // The last slice is cut at the end of the range: rows 1 to 4500 are fetched as 1-2000, 2001-4000
  // and 4001-4500. Slices are appended in order, which the row numbers printed later depend on.
  for (std::int32_t top = range.first.row; top <= range.last.row; top += kSlice) {
    sb::sheet::RangeRef part{{top, range.first.column},
                             {std::min(range.last.row, top + kSlice - 1), range.last.column}};
    _variant_t part_text = _variant_t(sb::sheet::FormatA1(part).c_str());
    _variant_t texts = Must(s.server(), sd::kDisplayTexts, DISPATCH_PROPERTYGET, {W(book), W(sheet), part_text});
    _variant_t comments = Must(s.server(), sd::kComments, DISPATCH_PROPERTYGET, {W(book), W(sheet), part_text});
    if (!(texts.vt & VT_ARRAY) || !(comments.vt & VT_ARRAY)) throw Failure{"the spreadsheet gave no table"};
    for (std::int32_t r = 0; r < part.rows(); ++r) {
      std::vector<std::wstring> row;
      for (std::int32_t c = 0; c < columns; ++c) {
        // Reply arrays are counted from 1 at the corner of the slice, not of the sheet. In the
        // slice that starts at row 2001, r = 0 reads array row 1 and belongs to sheet row 2001.
        std::wstring text = Element(texts.parray, r + 1, c + 1);
        std::wstring note = Element(comments.parray, r + 1, c + 1);
        LONG index[2] = {r + 1, c + 1};
        VARIANT* slot = nullptr;
        // The variant's type decides whether there is a comment, not its text, so a comment with
        // empty text is still marked and listed.
        if (SUCCEEDED(SafeArrayPtrOfIndex(comments.parray, index, reinterpret_cast<void**>(&slot))) &&
            slot->vt == VT_BSTR) {
          text += L"*";
          notes.emplace_back(sb::sheet::FormatA1(sb::sheet::CellRef{top + r, range.first.column + c}), note);
        }
        row.push_back(std::move(text));
      }
      cells.push_back(std::move(row));
    }
  }
  constexpr std::size_t kMaxWidth = 40;
  std::vector<std::size_t> widths(static_cast<std::size_t>(columns), 1);
  for (auto& row : cells)
    for (std::size_t c = 0; c < row.size(); ++c) {
      // A text of 45 characters keeps its first 39 and gets the ellipsis, 40 in all. The cut comes
      // before the width is taken, so one long cell cannot stretch its column past the limit.
      if (row[c].size() > kMaxWidth) row[c] = row[c].substr(0, kMaxWidth - 1) + L"…";
      widths[c] = std::max(widths[c], row[c].size());
    }
  // The last row has the longest number, so `label - number.size()` below cannot wrap. With a last
  // row of 120 the label is 3 wide, and row 8 gets two spaces before it.
  std::size_t label = std::to_string(range.last.row).size();
  std::wstring header(label, L' ');
  for (std::int32_t c = 0; c < columns; ++c) {
    std::wstring letters = sb::sheet::ColumnLetters(range.first.column + c);
    // Column letters may be wider than every cell under them, as AA is over single digits. Raising
    // the width first keeps the padding count on the next line from going below zero.
    widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], letters.size());
    header += L" | " + letters + std::wstring(widths[static_cast<std::size_t>(c)] - letters.size(), L' ');
  }
  while (!header.empty() && header.back() == L' ') header.pop_back();
  PrintLine(header);
  for (std::size_t r = 0; r < cells.size(); ++r) {
    // Index 0 is the first used row, not row 1 of the sheet: for a used range that starts at B3,
    // the first line is numbered 3.
    std::wstring number = std::to_wstring(range.first.row + static_cast<std::int32_t>(r));
    std::wstring line = std::wstring(label - number.size(), L' ') + number;
    for (std::size_t c = 0; c < cells[r].size(); ++c)
      line += L" | " + cells[r][c] + std::wstring(widths[c] - cells[r][c].size(), L' ');
    while (!line.empty() && line.back() == L' ') line.pop_back();
    PrintLine(line);
  }
  if (!notes.empty()) {
    std::printf("comments:\n");
    for (const auto& [where, text] : notes) PrintLine(L"  " + where + L": " + text);
  }
  return 0;
}

// Edit mode ends by a signal: while it lasts the server turns every call away.
int EditModeOff() {
  // Only the apartment is entered, since EndEditMode still has to probe the application. A
  // CommandSession would attach in its constructor, which is refused while edit mode lasts. The
  // executable's own path is passed because the server to be signalled must run this same program.
  Apartment apartment;
  EndEditMode(sb::ExecutablePath());
  return 0;
}

int EditMode(const std::string& mode) {
  if (mode == "off") return EditModeOff();
  // Checked before a session is opened, so a wrong word gives status 2 even when no server runs.
  if (mode != "on") {
    std::fprintf(stderr, "%s: unknown command or wrong arguments: edit-mode takes \"on\" or \"off\"\n",
                 ProgramName().c_str());
    return 2;
  }
  CommandSession s;
  // Edit mode belongs to the server, so it stays on after this command has exited, until it is
  // turned off.
  Must(s.server(), sd::kEditMode, DISPATCH_PROPERTYPUT, {_variant_t(true)});
  return 0;
}

}  // namespace

// The words and argument counts listed here are matched by hand in RunClientCommand, so a change
// to a command has to be made in both places.
const char kClientUsage[] =
    "  open FILE                        open a workbook (.xlsx); prints its name\n"
    "  save BOOK FILE                   save a workbook as FILE (.xlsx)\n"
    "  close BOOK                       close a workbook without saving it\n"
    "  books                            the open workbooks, one a line\n"
    "  sheets BOOK                      the sheets of a workbook, one a line\n"
    "  activate BOOK SHEET              make a sheet and its workbook the active ones, as a click on its tab\n"
    "  set BOOK SHEET CELL TEXT         type TEXT into a cell, as a person does\n"
    "  paste BOOK SHEET CELL TSV-FILE   paste tab-separated text with its top left at CELL\n"
    "  get BOOK SHEET CELL              value, displayed text, number format and comment of a cell\n"
    "  show BOOK [SHEET]                the used range as a table (the active sheet by default)\n"
    "  edit-mode on|off                 hold a cell in edit mode: calls from outside are refused\n"
    "  quit [--discard]                 end the server; refused (asked at a terminal) while a\n"
    "                                   workbook has unsaved changes, unless --discard\n";

// `args` must hold at least the command word, as args[0] is read without a test. `n` counts only
// what follows it: "set" with a workbook, sheet, cell and text has n = 4.
int RunClientCommand(const std::string& program, const std::vector<std::string>& args) {
  SetProgramName(program);
  const std::string& command = args[0];
  const std::size_t n = args.size() - 1;
  try {
    if (command == "edit-mode" && n == 1) return EditMode(args[1]);
    // The session is made only after a command has matched, so a mistyped command line gives
    // status 2 without needing a server. It is gone again before a handler below prints, as
    // leaving the lambda destroys it.
    auto with_session = [&](auto body) {
      CommandSession s;
      return body(s);
    };
    if (command == "open" && n == 1) return with_session([&](Session& s) { return Open(s, args[1]); });
    if (command == "save" && n == 2) return with_session([&](Session& s) { return Save(s, args[1], args[2]); });
    if (command == "close" && n == 1) return with_session([&](Session& s) { return Close(s, args[1]); });
    if (command == "books" && n == 0) return with_session([&](Session& s) { return Books(s); });
    if (command == "sheets" && n == 1) return with_session([&](Session& s) { return Sheets(s, args[1]); });
    if (command == "set" && n == 4)
      return with_session([&](Session& s) { return Set(s, args[1], args[2], args[3], args[4]); });
    if (command == "activate" && n == 2)
      return with_session([&](Session& s) { return Activate(s, args[1], args[2]); });
    if (command == "paste" && n == 4)
      return with_session([&](Session& s) { return Paste(s, args[1], args[2], args[3], args[4]); });
    if (command == "get" && n == 3) return with_session([&](Session& s) { return Get(s, args[1], args[2], args[3]); });
    // The optional sheet is passed as a pointer into `args`, which outlives the call; null asks
    // for the active sheet.
    if (command == "show" && (n == 1 || n == 2))
      return with_session([&](Session& s) { return Show(s, args[1], n == 2 ? &args[2] : nullptr); });
    // One argument matches only if it is --discard, so n == 1 alone can stand for the flag in the
    // call.
    if (command == "quit" && (n == 0 || (n == 1 && args[1] == "--discard")))
      return with_session([&](Session& s) { return Quit(s, n == 1); });
    std::fprintf(stderr, "%s: unknown command or wrong arguments: %s\n", ProgramName().c_str(), command.c_str());
    return 2;
  } catch (const Failure& f) {
    // Failure messages are written without the program's name, which is put in front here. All
    // three handlers return 1, which keeps 2 for command lines that match nothing.
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), f.message.c_str());
    return 1;
  } catch (const _com_error& e) {
    // Errors thrown by the COM wrapper classes carry only a code here, so Describe is given an
    // empty description and falls back to its own wording.
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), Describe(e.Error(), {}).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), e.what());
    return 1;
  }
}

}  // namespace sb::sheetapp
