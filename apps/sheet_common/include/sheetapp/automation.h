#pragma once
// The spreadsheet server as its clients reach it: calls by member id with
// their failures as messages, the running application and server object,
// and the end of edit mode (a signal: while it lasts every call is turned
// away). The command-line client and sbsheet's window share these.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "com/variant_t.h"

namespace sb::sheetapp {

// An operation that cannot go on: its message.
struct Failure {
  std::string message;
};

// The program whose operation runs ("sbsheet"), for the messages.
void SetProgramName(const std::string& program);
const std::string& ProgramName();
std::string NoServer();

std::string Narrow(std::wstring_view w);
std::string Describe(HRESULT hr, const std::wstring& description);

struct Reply {
  HRESULT hr = S_OK;
  _variant_t value;
  std::wstring description;
  SCODE scode = 0;
};

// Invoke by member id: arguments in declared order; a put's value last.
Reply Call(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args = {});
// The same, a failure thrown as its message.
_variant_t Must(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args = {});
IDispatchPtr MustObject(IDispatch* object, DISPID id, std::vector<_variant_t> args = {});
// A value as a person reads it (TRUE and FALSE as words).
std::wstring AsText(const _variant_t& v);
_variant_t W(const std::string& utf8);
_variant_t L(long v);

// The running server, attached as the module attaches (the calling thread
// must be in an apartment).
class Session {
 public:
  Session();
  IDispatch* app() const { return app_; }
  IDispatch* server() const { return server_; }
  // A workbook or sheet by name, with a clear message for an unknown one.
  IDispatchPtr Book(const std::string& name);
  IDispatchPtr Sheet(IDispatch* book, const std::string& book_name, const std::string& name);

 private:
  IDispatchPtr app_, server_;
};

// Attaches to the running application and asks it one thing: S_OK,
// RPC_E_CALL_REJECTED in edit mode, or why not.
HRESULT Probe();
// Ends the running server's edit mode and returns once it takes calls
// again. Only a process running `server_program` is signalled (a stale pid
// file may name a reused process id). The calling thread must be in an
// apartment.
void EndEditMode(const std::filesystem::path& server_program);

}  // namespace sb::sheetapp
