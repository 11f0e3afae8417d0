/*
 * Carries every automation call the client commands make to the running server and turns its
 * outcome into a value or a Failure whose message a person can read. A Session attaches to two
 * running objects, the application and the server's own object, and finds workbooks and sheets by
 * name through the first. Requests go through Call, which reports the raw outcome, or through Must
 * and MustObject, which throw instead. EndEditMode uses a signal and then polls, because calls are
 * refused while edit mode lasts. The program name is shared by all messages, so it has to be set
 * before the first of them.
 */
#include "sheetapp/automation.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "base/text.h"
#include "com/apartment.h"
#include "com/running_object_table.h"
#include "sheet/engine/ids.h"
#include "sheetapp/serve.h"
#include "sheetapp/server_ids.h"

namespace sb::sheetapp {

namespace d = sb::sheet::engine::dispid;
using sb::sheet::engine::CLSID_Application;

namespace {
// The program whose operation runs, for its messages.
std::string program_name = "sbsheet";
}  // namespace

void SetProgramName(const std::string& program) { program_name = program; }
const std::string& ProgramName() { return program_name; }

std::string NoServer() { return "no spreadsheet server is running (\"" + program_name + " serve\" starts one)"; }

std::string Narrow(std::wstring_view w) { return sb::ToUtf8(w); }

// The server's own description is used only for DISP_E_EXCEPTION, the one result that carries it;
// any other code gets a fixed sentence or, if not listed here, its hexadecimal value.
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

// Takes the arguments in reading order and packs them last first, as DISPPARAMS wants them:
// Edit(book, sheet, cell, text) is sent as text, cell, sheet, book. The packed VARIANTs are plain
// copies that own nothing, so `args` must outlive the Invoke and the copies must not be cleared. A
// failure comes back in the Reply and is not thrown.
Reply Call(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args) {
  Reply r;
  std::vector<VARIANT> packed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{packed.data(), nullptr, static_cast<UINT>(packed.size()), 0};
  // A property put must name its new value with DISPID_PROPERTYPUT. The value is the last
  // argument, so after the reversal it sits first, where the named arguments belong.
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep{};
  UINT arg_err = 0;
  r.hr = object->Invoke(id, IID_NULL, 0, kind, &params, kind == DISPATCH_PROPERTYPUT ? nullptr : &r.value, &excep,
                        &arg_err);
  if (r.hr == DISP_E_EXCEPTION) {
    // A server may leave the texts to be filled in on demand, so this has to run before the
    // description is read.
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    if (excep.bstrDescription) r.description.assign(excep.bstrDescription, SysStringLen(excep.bstrDescription));
    r.scode = excep.scode;
  }
  // The caller owns these strings after Invoke, whatever the result; SysFreeString takes null, so
  // no test is needed.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return r;
}

// For calls whose failure ends the command. A caller that has to tell one failure from another
// uses Call and reads the scode, as Book and Sheet do.
_variant_t Must(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args) {
  Reply r = Call(object, id, kind, std::move(args));
  if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
  return r.value;
}

IDispatchPtr MustObject(IDispatch* object, DISPID id, std::vector<_variant_t> args) {
  _variant_t v = Must(object, id, DISPATCH_PROPERTYGET, std::move(args));
  if (v.vt != VT_DISPATCH || !v.pdispVal) throw Failure{"the spreadsheet gave no object"};
  return IDispatchPtr(v.pdispVal);
}

std::wstring AsText(const _variant_t& v) {
  // Built from the stored length, so a null BSTR reads as empty text and a null character inside
  // the text does not cut it short.
  if (v.vt == VT_BSTR) return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  _variant_t text;
  // A person reads TRUE and FALSE as words.
  if (FAILED(VariantChangeType(&text, &v, VARIANT_ALPHABOOL, VT_BSTR))) return {};
  return text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal)) : std::wstring();
}

_variant_t W(const std::string& utf8) { return _variant_t(sb::FromUtf8(utf8).c_str()); }
_variant_t L(long v) { return _variant_t(static_cast<LONG>(v)); }

namespace {

// Any failure to attach is reported as no server running. The reference from GetActiveObject is
// released as soon as the dispatch pointer has been asked for, on success and failure alike.
IDispatchPtr Running(const CLSID& clsid) {
  IUnknown* unknown = nullptr;
  HRESULT hr = GetActiveObject(clsid, nullptr, &unknown);
  if (FAILED(hr)) throw Failure{NoServer()};
  IDispatchPtr dispatch;
  hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr) || !dispatch) throw Failure{Describe(hr, {})};
  return dispatch;
}

}  // namespace

Session::Session() {
  app_ = Running(CLSID_Application);
  server_ = Running(CLSID_SheetServer);
}

IDispatchPtr Session::Book(const std::string& name) {
  IDispatchPtr books = MustObject(app_, d::kWorkbooks);
  Reply r = Call(books, d::kItem, DISPATCH_PROPERTYGET, {W(name)});
  // Item reports an unknown name as an exception whose scode is DISP_E_BADINDEX, so both codes are
  // compared before the name is blamed.
  if (r.hr == DISP_E_EXCEPTION && r.scode == DISP_E_BADINDEX)
    throw Failure{"no workbook named \"" + name + "\" is open"};
  if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
  return IDispatchPtr(r.value);
}

IDispatchPtr Session::Sheet(IDispatch* book, const std::string& book_name, const std::string& name) {
  IDispatchPtr sheets = MustObject(book, d::kWorksheets);
  Reply r = Call(sheets, d::kItem, DISPATCH_PROPERTYGET, {W(name)});
  if (r.hr == DISP_E_EXCEPTION && r.scode == DISP_E_BADINDEX)
    throw Failure{"the workbook \"" + book_name + "\" has no sheet named \"" + name + "\""};
  if (FAILED(r.hr)) throw Failure{Describe(r.hr, r.description)};
  return IDispatchPtr(r.value);
}

// Tries the whole path a command takes, attaching and then one harmless property read, and returns
// the first failing code. It throws nothing itself, so EndEditMode can tell a refusal from other
// failures.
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


void EndEditMode(const std::filesystem::path& server_program) {
  std::ifstream in(PidFile(program_name));
  long pid = 0;
  if (!(in >> pid) || pid <= 0) throw Failure{NoServer()};
  // Only ever signal a running server of this program: a stale file may name a reused process id.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  // A link that cannot be read, because the process has ended or belongs to another user, counts
  // as no server.
  if (ec || exe != server_program) throw Failure{NoServer()};
  if (::kill(static_cast<pid_t>(pid), SIGUSR1) != 0) throw Failure{"cannot reach the spreadsheet server"};
  // Back only once calls are taken again, so that the next call finds it
  // so; until the server has taken the signal even attaching is turned away.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Probes at least once, then about every 10 ms for up to 10 seconds. Only RPC_E_CALL_REJECTED
  // keeps the loop going; success returns, and any other failure is reported at once.
  for (;;) {
    HRESULT hr = Probe();
    if (hr != RPC_E_CALL_REJECTED) {
      if (FAILED(hr)) throw Failure{Describe(hr, {})};
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) throw Failure{"the spreadsheet server stays in edit mode"};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace sb::sheetapp
