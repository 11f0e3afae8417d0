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
#include "sheetapp/serve.h"
#include "sheetapp/server_ids.h"
#include "sheet/engine/ids.h"
#include "sheet/model/cell_ref.h"
#include "sheetapp/tsv.h"

namespace sheetapp {

namespace {

namespace d = sb::sheet::engine::dispid;
namespace sd = server_dispid;
using sb::sheet::engine::CLSID_Application;

// A command that cannot go on: its message, printed once by RunClientCommand.
struct Failure {
  std::string message;
};

// The program whose command runs ("sbsheet"), for its messages.
std::string program_name = "sbsheet";

std::string NoServer() { return "no spreadsheet server is running (\"" + program_name + " serve\" starts one)"; }

std::string Narrow(std::wstring_view w) { return sb::ToUtf8(w); }

std::string Describe(HRESULT hr, const std::wstring& description) {
  switch (hr) {
    case DISP_E_EXCEPTION:
      return description.empty() ? "the spreadsheet refused the operation" : Narrow(description);
    case RPC_E_CALL_REJECTED:
      return "the spreadsheet is busy: a cell is held in edit mode (\"" + program_name + " edit-mode off\" ends it)";
    case RPC_S_SERVER_UNAVAILABLE_HR:
    case RPC_E_DISCONNECTED:
      return "the spreadsheet server has gone away";
    case DISP_E_MEMBERNOTFOUND:
      return "the running spreadsheet application does not offer this";
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "the call failed with 0x%08x", static_cast<unsigned>(hr));
      return text;
    }
  }
}

struct Reply {
  HRESULT hr = S_OK;
  _variant_t value;
  std::wstring description;
  SCODE scode = 0;
};

// Invoke by member id: arguments in declared order; a put's value last.
Reply Call(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args = {}) {
  Reply r;
  std::vector<VARIANT> packed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{packed.data(), nullptr, static_cast<UINT>(packed.size()), 0};
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep{};
  UINT arg_err = 0;
  r.hr = object->Invoke(id, IID_NULL, 0, kind, &params, kind == DISPATCH_PROPERTYPUT ? nullptr : &r.value, &excep,
                        &arg_err);
  if (r.hr == DISP_E_EXCEPTION) {
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    if (excep.bstrDescription) r.description.assign(excep.bstrDescription, SysStringLen(excep.bstrDescription));
    r.scode = excep.scode;
  }
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return r;
}

_variant_t Must(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args = {}) {
  Reply r = Call(object, id, kind, std::move(args));
  if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
  return r.value;
}

IDispatchPtr MustObject(IDispatch* object, DISPID id, std::vector<_variant_t> args = {}) {
  _variant_t v = Must(object, id, DISPATCH_PROPERTYGET, std::move(args));
  if (v.vt != VT_DISPATCH || !v.pdispVal) throw Failure{"the spreadsheet gave no object"};
  return IDispatchPtr(v.pdispVal);
}

std::wstring AsText(const _variant_t& v) {
  if (v.vt == VT_BSTR) return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  _variant_t text;
  // A person reads TRUE and FALSE as words.
  if (FAILED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR))) return {};
  return text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

_variant_t W(const std::string& utf8) { return _variant_t(sb::FromUtf8(utf8).c_str()); }
_variant_t L(long v) { return _variant_t(static_cast<LONG>(v)); }

// The running server, attached as the module attaches.
class Session {
 public:
  Session() {
    if (FAILED(CoInitialize(nullptr))) throw Failure{"cannot enter a COM apartment"};
    app_ = Running(CLSID_Application);
    server_ = Running(CLSID_SheetServer);
  }
  ~Session() {
    app_ = nullptr;
    server_ = nullptr;
    CoUninitialize();
  }
  IDispatch* app() const { return app_; }
  IDispatch* server() const { return server_; }

  // A workbook or sheet by name, with a clear message for an unknown one.
  IDispatchPtr Book(const std::string& name) {
    IDispatchPtr books = MustObject(app_, d::kWorkbooks);
    Reply r = Call(books, d::kItem, DISPATCH_PROPERTYGET, {W(name)});
    if (r.hr == DISP_E_EXCEPTION && r.scode == DISP_E_BADINDEX) throw Failure{"no workbook named \"" + name + "\" is open"};
    if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
    return IDispatchPtr(r.value);
  }
  IDispatchPtr Sheet(IDispatch* book, const std::string& book_name, const std::string& name) {
    IDispatchPtr sheets = MustObject(book, d::kWorksheets);
    Reply r = Call(sheets, d::kItem, DISPATCH_PROPERTYGET, {W(name)});
    if (r.hr == DISP_E_EXCEPTION && r.scode == DISP_E_BADINDEX)
      throw Failure{"the workbook \"" + book_name + "\" has no sheet named \"" + name + "\""};
    if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
    return IDispatchPtr(r.value);
  }

 private:
  static IDispatchPtr Running(const CLSID& clsid) {
    IUnknown* unknown = nullptr;
    HRESULT hr = GetActiveObject(clsid, nullptr, &unknown);
    if (FAILED(hr)) throw Failure{NoServer()};
    IDispatchPtr dispatch;
    hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    if (FAILED(hr) || !dispatch) throw Failure{Describe(hr, {})};
    return dispatch;
  }

  IDispatchPtr app_, server_;
};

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
  Must(s.server(), sd::kSave, DISPATCH_METHOD, {W(book), Absolute(file)});
  return 0;
}

// Workbooks with unsaved changes are not lost without a word: at a terminal
// the person is asked, elsewhere the quit is refused unless --discard.
int Quit(Session& s, bool discard) {
  std::wstring unsaved = AsText(Must(s.server(), sd::kUnsaved, DISPATCH_PROPERTYGET));
  if (!unsaved.empty() && !discard) {
    std::string names;
    std::istringstream lines(Narrow(unsaved));
    for (std::string name; std::getline(lines, name);) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    if (!isatty(0)) throw Failure{"not quitting: unsaved changes in " + names + " (save them, or quit --discard)"};
    std::printf("Unsaved changes in %s. Quit and discard them? [y/N] ", names.c_str());
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes")) return 1;
  }
  Must(s.server(), sd::kQuit, DISPATCH_METHOD);
  return 0;
}

int Close(Session& s, const std::string& book) {
  s.Book(book);
  Must(s.server(), sd::kClose, DISPATCH_METHOD, {W(book)});
  return 0;
}

int Books(Session& s) {
  IDispatchPtr books = MustObject(s.app(), d::kWorkbooks);
  long n = static_cast<LONG>(Must(books, d::kCount, DISPATCH_PROPERTYGET));
  for (long i = 1; i <= n; ++i) PrintLine(AsText(Must(MustObject(books, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return 0;
}

int Sheets(Session& s, const std::string& book) {
  IDispatchPtr sheets = MustObject(s.Book(book), d::kWorksheets);
  long n = static_cast<LONG>(Must(sheets, d::kCount, DISPATCH_PROPERTYGET));
  for (long i = 1; i <= n; ++i) PrintLine(AsText(Must(MustObject(sheets, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return 0;
}

int Set(Session& s, const std::string& book, const std::string& sheet, const std::string& cell,
        const std::string& text) {
  s.Sheet(s.Book(book), book, sheet);
  Must(s.server(), sd::kEdit, DISPATCH_METHOD, {W(book), W(sheet), W(cell), W(text)});
  return 0;
}

// As a person clicks the workbook's window and then the sheet's tab: both
// become active, so the application's ActiveSheet is that sheet.
int Activate(Session& s, const std::string& book, const std::string& sheet) {
  IDispatchPtr workbook = s.Book(book);
  IDispatchPtr target = s.Sheet(workbook, book, sheet);
  Must(workbook, d::kActivate, DISPATCH_METHOD);
  Must(target, d::kActivate, DISPATCH_METHOD);
  return 0;
}

sb::sheet::CellRef ParseCell(const std::string& cell) {
  auto parsed = sb::sheet::ParseA1(sb::FromUtf8(cell));
  if (!parsed) throw Failure{"\"" + cell + "\" is no cell: " + Narrow(parsed.message())};
  return *parsed;
}

// The block goes in as one write of the range's Value: one change event.
int Paste(Session& s, const std::string& book, const std::string& sheet, const std::string& cell,
          const std::string& tsv_file) {
  sb::sheet::CellRef corner = ParseCell(cell);
  std::ifstream in(tsv_file, std::ios::binary);
  if (!in) throw Failure{"cannot read \"" + tsv_file + "\""};
  std::stringstream text;
  text << in.rdbuf();
  auto rows = ParseTsv(text.str());
  if (rows.empty() || rows[0].empty()) throw Failure{"\"" + tsv_file + "\" holds no cells"};
  sb::sheet::CellRef last{static_cast<std::int32_t>(corner.row + rows.size() - 1),
                          static_cast<std::int32_t>(corner.column + rows[0].size() - 1)};
  if (!sb::sheet::IsValidCell(last)) throw Failure{"the pasted block does not fit on the sheet"};
  IDispatchPtr target = s.Sheet(s.Book(book), book, sheet);
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows.size()), 1}, {static_cast<ULONG>(rows[0].size()), 1}};
  _variant_t block;
  block.vt = VT_ARRAY | VT_VARIANT;
  block.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!block.parray) throw Failure{"the pasted block is too large"};
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      LONG index[2] = {static_cast<LONG>(r + 1), static_cast<LONG>(c + 1)};
      _variant_t v(rows[r][c].c_str());
      SafeArrayPutElement(block.parray, index, &v);
    }
  IDispatchPtr range = MustObject(target, d::kRange,
                                  {W(cell), _variant_t(sb::sheet::FormatA1(last).c_str())});
  Must(range, d::kValue, DISPATCH_PROPERTYPUT, {block});
  return 0;
}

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
  _variant_t comment = Must(range, d::kComment, DISPATCH_PROPERTYGET);
  if (comment.vt == VT_DISPATCH && comment.pdispVal) {
    _variant_t text = Must(comment.pdispVal, d::kText, DISPATCH_METHOD);
    std::printf("comment: %s\n", Narrow(AsText(text)).c_str());
  } else {
    std::printf("comment: (none)\n");
  }
  return 0;
}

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
  IDispatchPtr workbook = s.Book(book);
  std::string sheet = sheet_name ? *sheet_name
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
        std::wstring text = Element(texts.parray, r + 1, c + 1);
        std::wstring note = Element(comments.parray, r + 1, c + 1);
        LONG index[2] = {r + 1, c + 1};
        VARIANT* slot = nullptr;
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
      if (row[c].size() > kMaxWidth) row[c] = row[c].substr(0, kMaxWidth - 1) + L"…";
      widths[c] = std::max(widths[c], row[c].size());
    }
  std::size_t label = std::to_string(range.last.row).size();
  std::wstring header(label, L' ');
  for (std::int32_t c = 0; c < columns; ++c) {
    std::wstring letters = sb::sheet::ColumnLetters(range.first.column + c);
    widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], letters.size());
    header += L" | " + letters + std::wstring(widths[static_cast<std::size_t>(c)] - letters.size(), L' ');
  }
  while (!header.empty() && header.back() == L' ') header.pop_back();
  PrintLine(header);
  for (std::size_t r = 0; r < cells.size(); ++r) {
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

// Attaches to the running application and asks it one thing.
HRESULT Probe() {
  IUnknown* unknown = nullptr;
  HRESULT hr = GetActiveObject(CLSID_Application, nullptr, &unknown);
  if (FAILED(hr)) return hr;
  IDispatchPtr app;
  hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
  unknown->Release();
  if (FAILED(hr)) return hr;
  return Call(app, d::kWorkbooks, DISPATCH_PROPERTYGET).hr;
}

// Edit mode ends by a signal: while it lasts the server turns every call away.
int EditModeOff() {
  std::ifstream in(PidFile(program_name));
  long pid = 0;
  if (!(in >> pid) || pid <= 0) throw Failure{NoServer()};
  // Only ever signal a running server of this program: a stale file may name a reused process id.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec || exe != sb::ExecutablePath()) throw Failure{NoServer()};
  if (::kill(static_cast<pid_t>(pid), SIGUSR1) != 0) throw Failure{"cannot reach the spreadsheet server"};
  // Back only once calls are taken again, so that the next command finds it
  // so; until the server has taken the signal even attaching is turned away.
  if (FAILED(CoInitialize(nullptr))) throw Failure{"cannot enter a COM apartment"};
  struct Leave {
    ~Leave() { CoUninitialize(); }
  } leave;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    HRESULT hr = Probe();
    if (hr != RPC_E_CALL_REJECTED) {
      if (FAILED(hr)) throw Failure{Describe(hr, {})};
      return 0;
    }
    if (std::chrono::steady_clock::now() > deadline) throw Failure{"the spreadsheet server stays in edit mode"};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int EditMode(const std::string& mode) {
  if (mode == "off") return EditModeOff();
  if (mode != "on") {
    std::fprintf(stderr, "%s: unknown command or wrong arguments: edit-mode takes \"on\" or \"off\"\n", program_name.c_str());
    return 2;
  }
  Session s;
  Must(s.server(), sd::kEditMode, DISPATCH_PROPERTYPUT, {_variant_t(true)});
  return 0;
}

}  // namespace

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

int RunClientCommand(const std::string& program, const std::vector<std::string>& args) {
  program_name = program;
  const std::string& command = args[0];
  const std::size_t n = args.size() - 1;
  try {
    if (command == "edit-mode" && n == 1) return EditMode(args[1]);
    auto with_session = [&](auto body) {
      Session s;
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
    if (command == "show" && (n == 1 || n == 2))
      return with_session([&](Session& s) { return Show(s, args[1], n == 2 ? &args[2] : nullptr); });
    if (command == "quit" && (n == 0 || (n == 1 && args[1] == "--discard")))
      return with_session([&](Session& s) { return Quit(s, n == 1); });
    std::fprintf(stderr, "%s: unknown command or wrong arguments: %s\n", program_name.c_str(), command.c_str());
    return 2;
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), f.message.c_str());
    return 1;
  } catch (const _com_error& e) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), Describe(e.Error(), {}).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), e.what());
    return 1;
  }
}

}  // namespace sheetapp
