// LISP: definitions per drawing, calls into modules, and the ads functions
// a called function uses for its arguments and result.
#include <cwctype>

#include "base/text.h"
#include "cad/acedlisp.h"
#include "cad/host/app_loader.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/lisp_reader.h"

namespace sb::cad::host {
namespace {

// The state of one running call. It lives in CallLispFunction's frame, and the acedGet and acedRet
// functions reach it through the stack of calls.
struct CallState {
  int fcode = -1;
  resbuf* args = nullptr;
  LispAtom result = LispNil{};
  bool nothing = false;  // acedRetVoid: no value to show at the command line
  std::wstring error;
};

// A stack rather than a single pointer, so that a function whose work leads to another call finds
// its own state again when that one returns.
std::vector<CallState*>& Calls() {
  static std::vector<CallState*> calls;
  return calls;
}

CallState* CurrentCall() { return Calls().empty() ? nullptr : Calls().back(); }

std::wstring Upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// Builds the argument list in order and returns null for no arguments. `tail` points at the link
// to fill next, so the first node needs no special case. The caller owns the chain and must
// release it with acutRelRb.
resbuf* ArgsToChain(const std::vector<LispAtom>& args) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (auto& a : args) {
    resbuf* rb = nullptr;
    if (std::holds_alternative<LispNil>(a)) {
      rb = acutNewRb(RTNIL);
    } else if (std::holds_alternative<LispT>(a)) {
      rb = acutNewRb(RTT);
    } else if (auto* l = std::get_if<long>(&a)) {
      // Small integers go as shorts, larger ones as longs: 32767 becomes RTSHORT and 32768 RTLONG,
      // so a function has to accept both types.
      if (*l >= -32768 && *l <= 32767) {
        rb = acutNewRb(RTSHORT);
        rb->resval.rint = static_cast<short>(*l);
      } else {
        rb = acutNewRb(RTLONG);
        rb->resval.rlong = static_cast<std::int32_t>(*l);
      }
    } else if (auto* d = std::get_if<double>(&a)) {
      rb = acutNewRb(RTREAL);
      rb->resval.rreal = *d;
    } else {
      rb = acutNewRb(RTSTR);
      rb->resval.rstring = acutNewString(std::get<std::wstring>(a).c_str());
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  return head;
}

}  // namespace

// `key` must already be upper case, as acedDefun stores names that way. Failures are printed here
// and reported as false.
bool Host::CallLispFunction(const std::wstring& key, const std::vector<LispAtom>& args,
                            bool print_result) {
  Document* doc = documents_->current();
  const LispDefinition* found = nullptr;
  if (doc)
    if (auto it = doc->lisp().find(key); it != doc->lisp().end()) found = &it->second;
  if (!found) {
    console_.EnsureLineStart();
    console_.Print(L"; error: no function definition: " + key + L"\n");
    return false;
  }
  // A copy, because the called function may undefine or redefine its own name, which would change
  // or destroy the entry `found` points to.
  LispDefinition def = *found;
  CallState call;
  call.fcode = def.fcode;
  call.args = ArgsToChain(args);
  // Must be in place before the module runs and be taken off after it, since acedGetArgs and the
  // acedRet functions act on the innermost call.
  Calls().push_back(&call);
  int rc = RTNORM;
  apps_->AsApp(def.app, [&] {
    auto& direct = def.app->direct_functions;
    // Slots can be null, because acedRegFunc grows the table up to the code it is given. Without a
    // direct function the module gets kInvkSubrMsg and learns which function is meant from
    // acedGetFunCode.
    if (def.fcode >= 0 && static_cast<size_t>(def.fcode) < direct.size() && direct[def.fcode]) {
      rc = direct[def.fcode]();
    } else {
      rc = apps_->Send(*def.app, AcRx::kInvkSubrMsg) == AcRx::kRetOK ? RTNORM : RTERROR;
    }
  });
  Calls().pop_back();
  // The arguments end with the call: a function must neither release the chain from acedGetArgs
  // nor keep a pointer into it.
  acutRelRb(call.args);
  // A text set by acedFail is tested before the return code, so it fails the call even when the
  // function returned RTNORM.
  if (!call.error.empty()) {
    console_.EnsureLineStart();
    console_.Print(L"; error: " + call.error + L"\n");
    return false;
  }
  if (rc != RTNORM) {
    console_.EnsureLineStart();
    console_.Print(L"; error: " + def.name + L" failed\n");
    return false;
  }
  if (print_result && !call.nothing) {
    console_.EnsureLineStart();
    console_.Print(FormatLispAtom(call.result) + L"\n");
  }
  return true;
}

void Host::EvalLisp(const std::wstring& text, bool print_result) {
  sb::Result<LispCall> call = ReadLispCall(text);
  if (!call) {
    console_.EnsureLineStart();
    if (print_result)
      Refuse(L"; error: " + call.message());
    else
      console_.Print(L"; error: " + call.message() + L"\n");
    return;
  }
  EnterCommand();
  // The name is put in upper case to meet the stored key, which makes calls independent of case.
  bool ok = CallLispFunction(Upper(call->name), call->args, print_result);
  LeaveCommand();
  if (!ok && print_result) Refuse(L"LISP error in " + text, true);
}

}  // namespace sb::cad::host

using sb::cad::host::Host;

// Defines a function in the current drawing only, replacing an entry of the same name. The owner
// is the application now handling a message, so the call fails outside of one. "c:test" is stored
// under "C:TEST", while the given spelling is kept for error messages.
int acedDefun(const ACHAR* name, int fcode) {
  Host& host = Host::Get();
  sb::cad::host::Document* doc = host.documents().current();
  if (!doc || !name || !*name || fcode < 0) return RTERROR;
  sb::cad::host::AppRecord* app = host.apps().MessagingApp();
  if (!app) return RTERROR;
  doc->lisp()[sb::cad::host::Upper(name)] = sb::cad::host::LispDefinition{name, app, fcode};
  return RTNORM;
}

// The code must match as well as the name, so that a definition which has since replaced this one
// under another code stays.
int acedUndef(const ACHAR* name, int fcode) {
  sb::cad::host::Document* doc = Host::Get().documents().current();
  if (!doc || !name) return RTERROR;
  auto it = doc->lisp().find(sb::cad::host::Upper(name));
  if (it == doc->lisp().end() || it->second.fcode != fcode) return RTERROR;
  doc->lisp().erase(it);
  return RTNORM;
}

int acedRegFunc(int (*fhdl)(), int fcode) {
  sb::cad::host::AppRecord* app = Host::Get().apps().MessagingApp();
  if (!app || fcode < 0 || fcode > 65535) return RTERROR;
  auto& direct = app->direct_functions;
  // Code 5 in an empty table makes six slots, with 0 to 4 left null. The limit of 65535 above
  // bounds how far a single call can grow it.
  if (direct.size() <= static_cast<size_t>(fcode)) direct.resize(static_cast<size_t>(fcode) + 1);
  direct[fcode] = fhdl;
  return RTNORM;
}

// Gives -1 outside a call, which cannot be mistaken for a real code, as acedDefun refuses negative
// ones.
int acedGetFunCode() {
  auto* call = sb::cad::host::CurrentCall();
  return call ? call->fcode : -1;
}

resbuf* acedGetArgs() {
  auto* call = sb::cad::host::CurrentCall();
  return call ? call->args : nullptr;
}

int acedRetVoid() {
  if (auto* call = sb::cad::host::CurrentCall()) {
    call->result = sb::cad::host::LispNil{};
    call->nothing = true;
  }
  return RTNORM;
}
// Like the other setters, it replaces an earlier result, and outside a call it does nothing and
// still returns RTNORM.
int acedRetNil() {
  if (auto* call = sb::cad::host::CurrentCall()) call->result = sb::cad::host::LispNil{};
  return RTNORM;
}
int acedRetT() {
  if (auto* call = sb::cad::host::CurrentCall()) call->result = sb::cad::host::LispT{};
  return RTNORM;
}
int acedRetStr(const ACHAR* text) {
  if (auto* call = sb::cad::host::CurrentCall()) call->result = std::wstring(text ? text : L"");
  return RTNORM;
}
int acedRetInt(int value) {
  if (auto* call = sb::cad::host::CurrentCall()) call->result = static_cast<long>(value);
  return RTNORM;
}
int acedRetReal(ads_real value) {
  if (auto* call = sb::cad::host::CurrentCall()) call->result = value;
  return RTNORM;
}

// Only adds the expression to the current drawing's queue; nothing is evaluated here.
int ads_queueexpr(const ACHAR* expr) {
  sb::cad::host::Document* doc = Host::Get().documents().current();
  if (!doc || !expr || !*expr) return RTERROR;
  doc->queued_exprs().push_back(expr);
  return RTNORM;
}

// Does not interrupt the function: the text is kept until it returns, and CallLispFunction then
// prints it.
int acedFail(const ACHAR* text) {
  auto* call = sb::cad::host::CurrentCall();
  if (!call) return RTERROR;
  call->error = text ? text : L"";
  return RTNORM;
}
