#pragma once
// The small LISP reader: one call of a defined function with literal
// arguments, "(NAME arg ...)", where an argument is a text in double quotes
// (with \" \\ \n escapes), an integer, a real, nil or T. Nested calls, quoted
// lists and variables are not part of this host's LISP.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/status.h"

namespace sb::cad::host {

struct LispNil {};
struct LispT {};
using LispAtom = std::variant<LispNil, LispT, long, double, std::wstring>;

struct LispCall {
  std::wstring name;
  std::vector<LispAtom> args;
};

// A refusal is the host's message: "malformed list on input", ...
sb::Result<LispCall> ReadLispCall(std::wstring_view text);

// How the host prints a LISP value ("nil", "T", "\"text\"", 12, 1.5).
std::wstring FormatLispAtom(const LispAtom& atom);

}  // namespace sb::cad::host
