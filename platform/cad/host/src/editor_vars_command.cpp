// acedGetVar / acedSetVar and acedCommand.
#include <cstdarg>
#include <cwchar>

#include "cad/adslib.h"
#include "cad/host/host.h"

using sb::cad::host::Host;

// result is written once the variable has been found, so after RTERROR it still holds what the
// caller had in it.
int acedGetVar(const ACHAR* sym, resbuf* result) {
  if (!sym || !result) return RTERROR;
  auto value = Host::Get().sysvars().Get(sym);
  if (!value) return RTERROR;
  result->rbnext = nullptr;
  if (auto* s = std::get_if<short>(&*value)) {
    result->restype = RTSHORT;
    result->resval.rint = *s;
  } else if (auto* d = std::get_if<double>(&*value)) {
    result->restype = RTREAL;
    result->resval.rreal = *d;
  } else {
    result->restype = RTSTR;
    // A fresh copy that belongs to the caller, who has to release it.
    result->resval.rstring = acutNewString(std::get<std::wstring>(*value).c_str());
  }
  return RTNORM;
}

int acedSetVar(const ACHAR* sym, const resbuf* val) {
  if (!sym || !val) return RTERROR;
  sb::cad::host::VarValue value;
  switch (val->restype) {
    case RTSHORT: value = val->resval.rint; break;
    case RTLONG:
      if (val->resval.rlong < -32768 || val->resval.rlong > 32767) return RTERROR;
      value = static_cast<short>(val->resval.rlong);
      break;
    case RTREAL: case RTANG: value = val->resval.rreal; break;
    case RTSTR: value = std::wstring(val->resval.rstring ? val->resval.rstring : L""); break;
    default: return RTERROR;
  }
  return Host::Get().sysvars().Set(sym, value) == sb::cad::host::SetVarResult::Ok ? RTNORM : RTERROR;
}

namespace {

// Sixteen significant digits keep 0.1 as "0.1"; seventeen would print 0.10000000000000001.
std::wstring Number(double v) {
  wchar_t buf[64];
  std::swprintf(buf, 64, L"%.16g", v);
  return buf;
}

}  // namespace

int acedCommand(int rtype, ...) {
  std::vector<std::wstring> args;
  va_list ap;
  va_start(ap, rtype);
  bool bad = false;
  // The arguments come as pairs of type code and value, ended by RTNONE or 0; a call without that
  // end would read past its arguments.
  for (int t = rtype; t != RTNONE && t != 0; t = va_arg(ap, int)) {
    switch (t) {
      case RTSTR: {
        const ACHAR* s = va_arg(ap, const ACHAR*);
        args.emplace_back(s ? s : L"");
        break;
      }
      // A short passed through "..." arrives as an int and must be fetched as one.
      case RTSHORT: args.push_back(std::to_wstring(va_arg(ap, int))); break;
      case RTLONG: args.push_back(std::to_wstring(va_arg(ap, long))); break;
      case RTREAL: case RTANG: args.push_back(Number(va_arg(ap, double))); break;
      case RTPOINT: case RT3DPOINT: {
        const ads_real* p = va_arg(ap, const ads_real*);
        // This break leaves just the switch; the flag is what ends the loop after it.
        if (!p) { bad = true; break; }
        // A point becomes the text a person would type: (1, 2.5) as RTPOINT gives "1,2.5", the
        // form ParsePoint reads.
        args.push_back(Number(p[0]) + L"," + Number(p[1]) + (t == RT3DPOINT ? L"," + Number(p[2]) : L""));
        break;
      }
      // The size of an unknown argument is not known, so it cannot be skipped and the whole call
      // fails before a command runs.
      default: bad = true; break;
    }
    if (bad) break;
  }
  va_end(ap);
  if (bad || args.empty()) return RTERROR;
  return Host::Get().RunCommandWithArgs(args);
}

int acedCommandStrings(std::initializer_list<const ACHAR*> list) {
  std::vector<std::wstring> args;
  // A null string counts as an empty answer, the same as pressing Enter.
  for (const ACHAR* s : list) args.emplace_back(s ? s : L"");
  if (args.empty()) return RTERROR;
  return Host::Get().RunCommandWithArgs(args);
}

int acedCmd(const resbuf* rb) {
  std::vector<std::wstring> args;
  for (; rb; rb = rb->rbnext) {
    switch (rb->restype) {
      case RTSTR: args.emplace_back(rb->resval.rstring ? rb->resval.rstring : L""); break;
      case RTSHORT: args.push_back(std::to_wstring(rb->resval.rint)); break;
      case RTLONG: args.push_back(std::to_wstring(rb->resval.rlong)); break;
      case RTREAL: case RTANG: args.push_back(Number(rb->resval.rreal)); break;
      case RTPOINT: case RT3DPOINT:
        args.push_back(Number(rb->resval.rpoint[0]) + L"," + Number(rb->resval.rpoint[1]) +
                       (rb->restype == RT3DPOINT ? L"," + Number(rb->resval.rpoint[2]) : L""));
        break;
      // Setting rb to null marks the end of the list. The test after the switch must come before
      // the loop steps on, because the step reads rb->rbnext.
      case RTNONE: rb = nullptr; break;
      default: return RTERROR;
    }
    if (!rb) break;
  }
  if (args.empty()) return RTERROR;
  return Host::Get().RunCommandWithArgs(args);
}
