// The burst of the live link benchmark: COUNT values put one cell after
// another into a column of a worksheet of the running spreadsheet, through
// its automation members, so that each is a change event of its own (as
// COUNT quick edits by a person are). Prints the seconds the puts took.
//
//   livelink_edit_burst BOOK SHEET COLUMN FIRST-ROW COUNT PREFIX
//   livelink_edit_burst --calls BOOK COUNT
//
// Cell (FIRST-ROW + i, COLUMN) gets the text PREFIX + i, for i from 0. With
// --calls, the reference: COUNT reads of the workbook's name, one member
// call each, and the seconds they took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/text.h"
#include "com/apartment.h"
#include "com/bstr_t.h"
#include "com/com_error.h"
#include "com/dispatch_call.h"
#include "com/running_object_table.h"
#include "sheet/engine/ids.h"

namespace {

namespace d = sb::sheet::engine::dispid;

// What a client's message filter does: a call the spreadsheet turns away as
// busy (another client has it for the moment) is made again a little later,
// for a while.
template <typename MakeCall>
auto Retried(MakeCall makeCall) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    try {
      return makeCall();
    } catch (const _com_error& e) {
      if (e.Error() != RPC_E_CALL_REJECTED || std::chrono::steady_clock::now() >= limit) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

IDispatch* Item(IDispatch* collection, const _bstr_t& name) {
  IDispatch* item = nullptr;
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = name.copy();
  HRESULT hr = _com_dispatch_raw_method(collection, d::kItem, DISPATCH_PROPERTYGET, VT_DISPATCH, &item, L"\x000C",
                                        &index);
  VariantClear(&index);
  if (FAILED(hr)) _com_issue_error(hr);
  return item;
}

IDispatch* Get(IDispatch* object, DISPID id) {
  return Retried([&] {
    IDispatch* result = nullptr;
    _com_dispatch_propget(object, id, VT_DISPATCH, &result);
    return result;
  });
}

// The named workbook of the running spreadsheet and the objects on the way
// to it, each released at the end.
struct RunningBook {
  IDispatch* app = nullptr;
  IDispatch* books = nullptr;
  IDispatch* book = nullptr;
  RunningBook() = default;
  RunningBook(const RunningBook&) = delete;
  RunningBook& operator=(const RunningBook&) = delete;
  ~RunningBook() {
    for (IDispatch* object : {book, books, app})
      if (object) object->Release();
  }
};

// False, with the reason printed, when no spreadsheet runs; a refused call
// on the way to the workbook throws _com_error.
bool FindBook(const std::string& bookName, RunningBook& found) {
  IUnknown* running = nullptr;
  if (FAILED(GetActiveObject(sb::sheet::engine::CLSID_Application, nullptr, &running))) {
    std::fprintf(stderr, "livelink_edit_burst: no spreadsheet runs\n");
    return false;
  }
  HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&found.app));
  running->Release();
  if (FAILED(hr)) return false;
  found.books = Get(found.app, d::kWorkbooks);
  found.book = Retried([&] { return Item(found.books, _bstr_t(sb::FromUtf8(bookName).c_str())); });
  return true;
}

int Burst(const std::string& bookName, const std::string& sheetName, long column, long firstRow, long count,
          const std::string& prefix) {
  RunningBook running;
  if (!FindBook(bookName, running)) return 1;
  IDispatch* sheets = Get(running.book, d::kWorksheets);
  IDispatch* sheet = Retried([&] { return Item(sheets, _bstr_t(sb::FromUtf8(sheetName).c_str())); });
  IDispatch* cells = Get(sheet, d::kCells);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    IDispatch* cell = Retried([&] {
      IDispatch* item = nullptr;
      _com_dispatch_method(cells, d::kItem, DISPATCH_PROPERTYGET, VT_DISPATCH, &item, L"\x0003\x0003", firstRow + i,
                           column);
      return item;
    });
    const _bstr_t text(sb::FromUtf8(prefix + std::to_string(i)).c_str());
    Retried([&] {
      _com_dispatch_propput(cell, d::kValue, VT_BSTR, static_cast<BSTR>(text));
      return 0;
    });
    cell->Release();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (IDispatch* object : {cells, sheet, sheets}) object->Release();
  std::printf("%.3f\n", seconds);
  return 0;
}

int Calls(const std::string& bookName, long count) {
  RunningBook running;
  if (!FindBook(bookName, running)) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    SysFreeString(Retried([&] {
      BSTR name = nullptr;
      _com_dispatch_propget(running.book, d::kName, VT_BSTR, &name);
      return name;
    }));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool calls = argc == 4 && std::string(argv[1]) == "--calls";
  if (argc != 7 && !calls) {
    std::fprintf(stderr,
                 "usage: livelink_edit_burst BOOK SHEET COLUMN FIRST-ROW COUNT PREFIX\n"
                 "       livelink_edit_burst --calls BOOK COUNT\n");
    return 2;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  int status = 1;
  try {
    status = calls ? Calls(argv[2], std::atol(argv[3]))
                   : Burst(argv[1], argv[2], std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5]), argv[6]);
  } catch (const _com_error& e) {
    std::fprintf(stderr, "livelink_edit_burst: the spreadsheet refused a call (0x%08X)\n",
                 static_cast<unsigned>(e.Error()));
  }
  CoUninitialize();
  return status;
}
