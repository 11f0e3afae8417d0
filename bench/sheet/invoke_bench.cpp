// Writes ROWS rows of 12 text cells with a comment on column A of each row
// through IDispatch::Invoke on the engine's objects in process, cell by
// cell as the export writes them (Cells.Item, then Value; AddComment for
// the handle); saves the workbook and loads it again; then has openpyxl do
// the same workbook as the file benchmark (openpyxl_bench.py) in the same
// run and prints both with the ratios.
//
//   sheet_invoke_bench [ROWS] [--no-reference]   (default 100000 rows)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "com/dispatch.h"
#include "sheet/engine/application.h"
#include "sheet/engine/ids.h"
#include "sheet/xlsx/xlsx_file.h"

// Times one workbook in three phases, write, save and load, and keeps the seconds in a map keyed
// by phase. The child process prints its own steps as text, parsed into a second map, and the
// closing table joins the two by key. Writing goes through Call, with Object on top of it for
// property reads that yield an interface pointer, while save and load work on the model directly.
// The reloaded workbook is checked before the table is printed. Interface pointers are raw, so
// main releases them by hand.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace d = sb::sheet::engine::dispid;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One member call as the module's dispatch layer makes it; aborts the run on failure.
VARIANT Call(IDispatch* object, DISPID id, WORD kind, std::initializer_list<VARIANT> args) {
  // Room for four arguments, which callers must not exceed; the calls in main pass two at most.
  VARIANT packed[4];
  UINT n = 0;
  // Invoke takes its arguments last first: {I4(r), I4(c)} is packed as c, then r.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) packed[n++] = *it;
  // A property put has to pass its value as the one named argument, DISPID_PROPERTYPUT; gets and
  // methods name none.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{packed, kind == DISPATCH_PROPERTYPUT ? &put : nullptr, n, kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  HRESULT hr = object->Invoke(id, IID_NULL, 0, kind, &params, kind == DISPATCH_PROPERTYPUT ? nullptr : &result,
                              &excep, nullptr);
  if (FAILED(hr)) {
    std::fprintf(stderr, "member 0x%x failed: 0x%08x\n", static_cast<unsigned>(id), static_cast<unsigned>(hr));
    std::exit(1);
  }
  // The caller owns whatever the result holds. After a put it is still empty.
  return result;
}

VARIANT I4(long v) {
  VARIANT x;
  x.vt = VT_I4;
  x.lVal = static_cast<LONG>(v);
  return x;
}

// "r<row>c<column>" and the hexadecimal handle, without the cost of a
// formatted print (which would weigh more than the member calls measured).
wchar_t* Decimal(wchar_t* at, unsigned v) {
  // Digits come out lowest first, so 407 is gathered as 7, 0, 4 and copied backwards. The do loop
  // gives zero its one digit. No terminator is written: the returned position lets CellText carry
  // on from there.
  wchar_t digits[12];
  int n = 0;
  do digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
  while (v /= 10);
  while (n) *at++ = digits[--n];
  return at;
}
void CellText(wchar_t* out, int row, int column) {
  wchar_t* at = out;
  *at++ = L'r';
  at = Decimal(at, static_cast<unsigned>(row));
  *at++ = L'c';
  at = Decimal(at, static_cast<unsigned>(column));
  *at = 0;
}
// Row 1 passes 0x1001 and gets "1001"; letters are upper case and there is no prefix.
void HexText(wchar_t* out, unsigned v) {
  wchar_t digits[12];
  int n = 0;
  do digits[n++] = L"0123456789ABCDEF"[v % 16];
  while (v /= 16);
  while (n) *out++ = digits[--n];
  *out = 0;
}

// The VARIANT is not cleared, so its reference passes to the caller, who must release it. The
// member has to return an object, as the type is not checked.
IDispatch* Object(IDispatch* object, DISPID id, std::initializer_list<VARIANT> args = {}) {
  return Call(object, id, DISPATCH_PROPERTYGET, args).pdispVal;
}

std::map<std::string, double> RunOpenpyxl(int rows, const std::filesystem::path& file) {
  std::map<std::string, double> steps;
  int out[2];
  if (pipe(out) != 0) return steps;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string python = "/usr/bin/python3", script = SB_OPENPYXL_BENCH_SCRIPT, r = std::to_string(rows),
              f = file.string();
  char* argv[] = {python.data(), script.data(), r.data(), f.data(), nullptr};
  pid_t pid = -1;
  // Failure comes back as a nonzero return value; there is then no child to read from or wait for,
  // and the map stays empty.
  int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end open, the read loop would never see end of file.
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t got; rc == 0 && (got = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(got));
  close(out[0]);
  // Waiting only after the pipe is drained keeps a child with much output from blocking on a full
  // pipe.
  if (rc == 0) waitpid(pid, nullptr, 0);
  char name[32];
  double seconds;
  // A line "write 1.25" becomes steps["write"] = 1.25; the first line of another shape ends the
  // parsing.
  for (const char* p = text.c_str(); std::sscanf(p, "%31s %lf", name, &seconds) == 2;) {
    steps[name] = seconds;
    p = std::strchr(p, '\n');
    if (!p) break;
    ++p;
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const bool reference = !(argc > 2 && std::string(argv[2]) == "--no-reference");
  const auto dir = std::filesystem::temp_directory_path() / ("sheet_invoke_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto ours = dir / "ours.xlsx", theirs = dir / "openpyxl.xlsx";
  std::map<std::string, double> we;

  IDispatch* app = sb::sheet::engine::CreateApplication();
  auto t = Clock::now();
  IDispatch* books = Object(app, d::kWorkbooks);
  VARIANT missing;
  missing.vt = VT_ERROR;
  // Automation's way of marking an optional argument as left out.
  missing.scode = DISP_E_PARAMNOTFOUND;
  IDispatch* book = Call(books, d::kAdd, DISPATCH_METHOD, {missing}).pdispVal;
  IDispatch* sheet = Object(book, d::kActiveSheet);
  VARIANT title;
  title.vt = VT_BSTR;
  title.bstrVal = SysAllocString(L"Blocks");
  Call(sheet, d::kName, DISPATCH_PROPERTYPUT, {title});
  SysFreeString(title.bstrVal);
  IDispatch* cells = Object(sheet, d::kCells);
  wchar_t text[32];
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 12; ++c) {
      IDispatch* cell = Object(cells, d::kItem, {I4(r), I4(c)});
      CellText(text, r, c);
      VARIANT value;
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocString(text);
      Call(cell, d::kValue, DISPATCH_PROPERTYPUT, {value});
      SysFreeString(value.bstrVal);
      if (c == 1) {
        // The buffer can be reused because SysAllocString copied the cell's text.
        HexText(text, static_cast<unsigned>(0x1000 + r));
        VARIANT handle;
        handle.vt = VT_BSTR;
        handle.bstrVal = SysAllocString(text);
        VARIANT comment = Call(cell, d::kAddComment, DISPATCH_METHOD, {handle});
        SysFreeString(handle.bstrVal);
        // Drops whatever reference the call returned, once per row.
        VariantClear(&comment);
      }
      cell->Release();
    }
  }
  we["write"] = Since(t);

  sb::sheet::Application* model = sb::sheet::engine::ModelOf(app);
  t = Clock::now();
  if (!sb::sheet::xlsx::SaveWorkbook(*model->ActiveWorkbook(), ours)) {
    std::fprintf(stderr, "save failed\n");
    return 1;
  }
  we["save"] = Since(t);

  t = Clock::now();
  auto loaded = sb::sheet::xlsx::LoadWorkbook(ours);
  if (!loaded) {
    std::fprintf(stderr, "load failed\n");
    return 1;
  }
  we["load"] = Since(t);
  // Checks only the last row, its comment and its twelfth cell.
  const auto* last = (*loaded)->Sheet(0)->FindComment({rows, 1});
  if ((*loaded)->Sheet(0)->Value({rows, 12}).text() != L"r" + std::to_wstring(rows) + L"c12" || !last) {
    std::fprintf(stderr, "the reloaded workbook differs\n");
    return 1;
  }
  cells->Release();
  sheet->Release();
  book->Release();
  books->Release();
  app->Release();

  std::printf("%d rows x 12 text cells, a comment on column A of each row\n", rows);
  std::printf("%-6s %12s %12s %8s\n", "step", "engine s", "openpyxl s", "ratio");
  auto other = reference ? RunOpenpyxl(rows, theirs) : std::map<std::string, double>{};
  for (const char* step : {"write", "save", "load"}) {
    double a = we[step];
    auto b = other.find(step);
    // A step without a reference time gets dashes. Otherwise 3.0 s against our 1.5 s prints 2.0x,
    // so above 1 the engine is faster.
    if (b == other.end())
      std::printf("%-6s %12.3f %12s %8s\n", step, a, "-", "-");
    else
      std::printf("%-6s %12.3f %12.3f %7.1fx\n", step, a, b->second, b->second / a);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
