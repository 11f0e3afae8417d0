// The terminal sink: prints the box, asks when there is a choice.
#include <cwctype>
#include <string>

#include "base/text.h"
#include "win/msgbox_sink.h"

namespace sb::win {
namespace {

// Shows a box as text and reads the answer from a stream. Show returns at once when there is only
// one button; otherwise it prompts through ReadLine and Trim until a line names a button, an empty
// line accepts the default or the input ends.
bool ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  // A last line without a newline still counts; only an end with nothing read is a failure.
  return !line->empty();
}

std::wstring Trim(std::wstring s) {
  while (!s.empty() && std::iswspace(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::iswspace(s[start])) ++start;
  return s.substr(start);
}

}  // namespace

TerminalMessageBoxSink::TerminalMessageBoxSink(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

int TerminalMessageBoxSink::Show(const MessageBoxRecord& box) {
  std::fprintf(out_, "[%s] %s\n", ToUtf8(box.caption).c_str(), ToUtf8(box.text).c_str());
  const std::vector<int> buttons = ButtonsOf(box.type);
  const int fallback = DefaultButtonOf(box.type);
  if (buttons.size() < 2) {
    std::fflush(out_);
    return fallback;
  }
  std::wstring prompt;
  for (int b : buttons) {
    if (!prompt.empty()) prompt += L" / ";
    std::wstring name = ButtonName(b);
    // Brackets the letter that is accepted as a short answer: "(Y)es / (N)o / (C)ancel".
    prompt += L"(" + name.substr(0, 1) + L")" + name.substr(1);
  }
  for (;;) {
    std::fprintf(out_, "%s [%s]: ", ToUtf8(prompt).c_str(), ToUtf8(ButtonName(fallback)).c_str());
    std::fflush(out_);
    std::string line;
    // Ended input must leave the loop, or it would prompt forever. Cancel is preferred if the box
    // has it, else the default.
    if (!ReadLine(in_, &line)) {
      std::fprintf(out_, "\n");
      for (int b : buttons)
        if (b == IDCANCEL) return IDCANCEL;
      return fallback;
    }
    const std::wstring answer = Trim(FromUtf8(line));
    if (answer.empty()) return fallback;
    for (int b : buttons) {
      const std::wstring name = ButtonName(b);
      if (EqualsNoCase(answer, name) || (answer.size() == 1 && AsciiLower(answer[0]) == AsciiLower(name[0]))) return b;
    }
  }
}

}  // namespace sb::win
