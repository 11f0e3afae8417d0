/*
 * Parses one typed call such as (foo 1 2.5 "a" nil) into a function name and a flat list of atoms,
 * and turns an atom back into text. ReadLispCall runs a Reader over the caller's text from left to
 * right, and the helpers that skip blanks, cut tokens and decode strings share its one position.
 * The first problem ends the read with a message; nothing is evaluated here.
 */
#include "cad/host/lisp_reader.h"

#include <cwchar>
#include <cwctype>

#include "base/text.h"

namespace sb::cad::host {
namespace {

bool IsDelimiter(wchar_t c) { return std::iswspace(c) || c == L'(' || c == L')' || c == L'"' || c == L';'; }

class Reader {
 public:
  explicit Reader(std::wstring_view text) : text_(text) {}

  sb::Result<LispCall> Read() {
    LispCall call;
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != L'(') return Fail(L"malformed list on input");
    ++pos_;
    SkipSpace();
    std::wstring name = Token();
    // No token here means a delimiter or the end of the text came first: () reports nil as the
    // function, while ("a") is a bad function.
    if (name.empty()) {
      if (pos_ < text_.size() && text_[pos_] == L')') return Fail(L"no function definition: nil");
      return Fail(L"bad function");
    }
    call.name = name;
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) return Fail(L"malformed list on input");
      wchar_t c = text_[pos_];
      if (c == L')') {
        ++pos_;
        break;
      }
      if (c == L'(' || c == L'\'') return Fail(L"bad argument type");
      if (c == L'"') {
        std::wstring s;
        if (!String(s)) return Fail(L"malformed string on input");
        call.args.emplace_back(std::move(s));
        continue;
      }
      std::wstring tok = Token();
      if (sb::EqualsNoCase(tok, L"nil")) {
        call.args.emplace_back(LispNil{});
      } else if (sb::EqualsNoCase(tok, L"T")) {
        call.args.emplace_back(LispT{});
      } else {
        // A number counts when the parse reaches the end of the token. 12 becomes a long; for 2.5
        // wcstol stops at the point, so wcstod gets its turn and yields a real.
        wchar_t* end = nullptr;
        long v = std::wcstol(tok.c_str(), &end, 10);
        if (*end == 0) {
          call.args.emplace_back(v);
          continue;
        }
        double d = std::wcstod(tok.c_str(), &end);
        if (*end == 0) {
          call.args.emplace_back(d);
          continue;
        }
        return Fail(L"bad argument type");  // a variable: this LISP has none
      }
    }
    SkipSpace();
    if (pos_ != text_.size()) return Fail(L"extra right paren on input");
    return call;
  }

 private:
  static sb::Result<LispCall> Fail(std::wstring message) { return sb::Result<LispCall>::Error(std::move(message)); }
  void SkipSpace() {
    while (pos_ < text_.size()) {
      if (std::iswspace(text_[pos_])) {
        ++pos_;
      } else if (text_[pos_] == L';') {  // comment to the end of the line
        while (pos_ < text_.size() && text_[pos_] != L'\n') ++pos_;
      } else {
        break;
      }
    }
  }
  std::wstring Token() {
    size_t start = pos_;
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_])) ++pos_;
    return std::wstring(text_.substr(start, pos_ - start));
  }
  // Expects pos_ on the opening quote and leaves it just past the closing one. An escaped quote
  // does not end the string. False means the text ran out first.
  bool String(std::wstring& out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      wchar_t c = text_[pos_++];
      if (c == L'"') return true;
      if (c == L'\\' && pos_ < text_.size()) {
        wchar_t e = text_[pos_++];
        out += e == L'n' ? L'\n' : e == L't' ? L'\t' : e;
      } else {
        out += c;
      }
    }
    return false;
  }

  // A view, so the caller's text must outlive the Reader.
  std::wstring_view text_;
  size_t pos_ = 0;
};

}  // namespace

sb::Result<LispCall> ReadLispCall(std::wstring_view text) { return Reader(text).Read(); }

std::wstring FormatLispAtom(const LispAtom& atom) {
  struct Visitor {
    std::wstring operator()(LispNil) const { return L"nil"; }
    std::wstring operator()(LispT) const { return L"T"; }
    std::wstring operator()(long v) const { return std::to_wstring(v); }
    std::wstring operator()(double v) const {
      wchar_t buf[64];
      // %g keeps six significant digits: 3.14159265 prints as 3.14159.
      std::swprintf(buf, 64, L"%g", v);
      return buf;
    }
    std::wstring operator()(const std::wstring& s) const {
      std::wstring out = L"\"";
      for (wchar_t c : s) {
        // Quotes and backslashes are escaped so that String reads them back as the same
        // characters.
        if (c == L'"' || c == L'\\') out += L'\\';
        out += c;
      }
      return out + L"\"";
    }
  };
  return std::visit(Visitor{}, atom);
}

}  // namespace sb::cad::host
