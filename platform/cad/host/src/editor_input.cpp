// acedInitGet, acedGetKword, acedGetString and the other input calls.
#include <cstdarg>
#include <cwchar>

#include "base/text.h"
#include "cad/adslib.h"
#include "cad/host/host.h"
#include "cad/host/wide_format.h"

using sb::cad::host::Answer;
using sb::cad::host::Host;

namespace {

// Also the size assumed for callers that pass none, so their buffers must have at least this room.
constexpr unsigned kAnswerRoom = 133;  // 132 characters and the zero, as the host's buffers

// The link between AskValue, which stores the text when it returns RTKWORD, and acedGetInput,
// which hands it out. Reading does not clear it, and acedGetKword does not use it.
std::wstring& LastKeyword() {
  static std::wstring kw;
  return kw;
}

int CopyOut(const std::wstring& text, ACHAR* result, unsigned size) {
  if (!result || size == 0) return RTERROR;
  // One place is kept for the zero: with size 4, "LINE" becomes "LIN" and the result is
  // RTINPUTTRUNCATED.
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::wmemcpy(result, text.data(), n);
  result[n] = 0;
  return n < text.size() ? RTINPUTTRUNCATED : RTNORM;
}

// The prompt as the caller gave it: the caller's own "\n" starts a line.
std::wstring PromptText(const ACHAR* prompt) {
  std::wstring p = prompt ? prompt : L"";
  Host& host = Host::Get();
  if (!p.empty() && p[0] == L'\n') {
    host.console().EnsureLineStart();
    // Just the first line break is taken off; from "\n\nPoint: " the prompt keeps "\nPoint: ".
    p.erase(0, 1);
  }
  return p;
}

// Any answer that is not text ends the input call this way, whether a cancel or the end of input;
// the host is told so that the running command can be reported as cancelled.
int CancelOrEnd(const Answer& a) {
  Host::Get().NoteCancel();
  return RTCAN;
}

// Shared loop of the value input calls: parse answers until one is good.
template <typename Parse>
int AskValue(const ACHAR* prompt, const wchar_t* invalid, Parse parse) {
  Host& host = Host::Get();
  // Both settings are taken before the first prompt, so they serve this one call even if it ends
  // in a cancel.
  int bits = host.TakeInitGetBits();
  auto keywords = host.TakeInitGetKeywords();
  std::wstring p = PromptText(prompt);
  for (;;) {
    Answer a = host.Ask(p);
    if (a.kind != Answer::Kind::Text) return CancelOrEnd(a);
    if (a.text.empty()) {
      // With RSG_NONULL an empty answer just brings the prompt back, without a message; otherwise
      // the caller gets RTNONE and its result stays untouched.
      if (bits & RSG_NONULL) continue;
      return RTNONE;
    }
    // The order decides what an answer means: a valid value wins over a keyword, and a keyword
    // over the free text that RSG_OTHER allows.
    if (parse(a.text)) return RTNORM;
    if (keywords)
      if (auto kw = keywords->Match(a.text)) {
        LastKeyword() = *kw;
        return RTKWORD;
      }
    if (bits & RSG_OTHER) {
      LastKeyword() = a.text;
      return RTKWORD;
    }
    // A person is asked again. When a script gave the answer, Refuse stops the host, and the check
    // below is what ends the loop.
    host.Refuse(invalid);
    if (host.stopping()) return RTCAN;
  }
}

}  // namespace

int acedUsrBrk() { return Host::Get().TakeBreak() ? 1 : 0; }

int acedInitGet(int val, const ACHAR* kwl) {
  std::optional<sb::cad::host::KeywordList> list;
  if (kwl && *kwl) {
    list = sb::cad::host::KeywordList::Parse(kwl);
    if (!list) return RTERROR;
  }
  Host::Get().SetInitGet(val, std::move(list));
  return RTNORM;
}

int acedGetKword(const ACHAR* prompt, ACHAR* result) { return acedGetKword(prompt, result, kAnswerRoom); }

int acedGetKword(const ACHAR* prompt, ACHAR* result, unsigned size) {
  Host& host = Host::Get();
  // Taken ahead of the argument checks, so a call that fails still uses them up and they cannot
  // reach the next input call.
  int bits = host.TakeInitGetBits();
  auto keywords = host.TakeInitGetKeywords();
  if (!result || size == 0) return RTERROR;
  result[0] = 0;
  // With neither keywords nor RSG_OTHER no answer could be accepted, and the loop would refuse
  // whatever was typed.
  if (!keywords && !(bits & RSG_OTHER)) return RTERROR;
  std::wstring p = PromptText(prompt);
  for (;;) {
    Answer a = host.Ask(p);
    if (a.kind != Answer::Kind::Text) return CancelOrEnd(a);
    if (a.text.empty()) {
      if (bits & RSG_NONULL) continue;
      return RTNONE;
    }
    if (keywords)
      if (auto kw = keywords->Match(a.text)) return CopyOut(*kw, result, size);
    if (bits & RSG_OTHER) return CopyOut(a.text, result, size);
    host.Refuse(L"Invalid option keyword.");
    if (host.stopping()) return RTCAN;
  }
}

int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result) {
  return acedGetString(cronly, prompt, result, kAnswerRoom);
}

int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, unsigned size) {
  Host& host = Host::Get();
  // A string input has no use for these settings but still discards them, so they do not affect
  // the call after it.
  host.TakeInitGetBits();
  host.TakeInitGetKeywords();
  if (!result || size == 0) return RTERROR;
  result[0] = 0;
  Answer a = host.Ask(PromptText(prompt));
  if (a.kind != Answer::Kind::Text) return CancelOrEnd(a);
  std::wstring text = a.text;
  if (!cronly) {
    // A space ends the text; what follows answers the next prompt.
    size_t space = text.find(L' ');
    if (space != std::wstring::npos) {
      std::wstring rest = text.substr(space + 1);
      text.resize(space);
      // Typed "A B C" returns "A" and puts "B C" at the front of the queue, ahead of input already
      // waiting. The next acedGetString of this kind then takes "B".
      if (!rest.empty()) host.QueueInput(rest, true, true);
    }
  }
  int rc = CopyOut(text, result, size);
  return rc == RTINPUTTRUNCATED ? RTNORM : rc;  // cut to the buffer, as documented
}

int acedGetInt(const ACHAR* prompt, int* result) {
  return AskValue(prompt, L"Requires an integer value.", [&](const std::wstring& t) {
    wchar_t* end = nullptr;
    long v = std::wcstol(t.c_str(), &end, 10);
    // The whole answer must be a number of 16 bits: "12a" leaves text behind and "40000" is out of
    // range, so both are refused.
    if (*end != 0 || v < -32768 || v > 32767) return false;
    if (result) *result = static_cast<int>(v);
    return true;
  });
}

int acedGetReal(const ACHAR* prompt, ads_real* result) {
  return AskValue(prompt, L"Requires a real value.", [&](const std::wstring& t) {
    wchar_t* end = nullptr;
    double v = std::wcstod(t.c_str(), &end);
    // An empty text would pass this test as 0, but AskValue deals with empty answers before it
    // calls the parser.
    if (*end != 0) return false;
    if (result) *result = v;
    return true;
  });
}

// Reads two or three coordinates separated by commas; "1,2" gives (1, 2, 0), while "5" is refused.
// out is written on success and otherwise left alone.
bool ParsePoint(const std::wstring& t, ads_point out) {
  double v[3] = {0, 0, 0};
  const wchar_t* p = t.c_str();
  int n = 0;
  for (; n < 3; ++n) {
    wchar_t* end = nullptr;
    v[n] = std::wcstod(p, &end);
    if (end == p) return false;
    p = end;
    if (*p == L',') {
      ++p;
      continue;
    }
    if (*p == 0) {
      // The break skips the loop's own increment, so the coordinate just read is counted here: for
      // "1,2" n is 1 on the second pass and becomes 2.
      ++n;
      break;
    }
    return false;
  }
  if (*p != 0 || n < 2) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  return true;
}

// The base point has no effect on the answer. Parsing into a local point keeps the caller's result
// unchanged while answers are refused.
int acedGetPoint(const ads_point, const ACHAR* prompt, ads_point result) {
  return AskValue(prompt, L"Invalid point.", [&](const std::wstring& t) {
    ads_point p;
    if (!ParsePoint(t, p)) return false;
    if (result)
      for (int i = 0; i < 3; ++i) result[i] = p[i];
    return true;
  });
}

int acedGetInput(ACHAR* result) { return CopyOut(LastKeyword(), result, kAnswerRoom); }

int acutPrintf(const ACHAR* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  std::wstring out = sb::cad::host::VFormatWide(format, args);
  va_end(args);
  Host::Get().console().Print(out);
  return static_cast<int>(out.size());
}

int acedPrompt(const ACHAR* text) {
  if (text) Host::Get().console().Print(text);
  return RTNORM;
}
