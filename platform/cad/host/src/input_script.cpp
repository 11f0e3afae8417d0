// Script and pipe input: one answer per line.
#include <fstream>
#include <iostream>

#include "base/text.h"
#include "cad/host/host.h"
#include "cad/host/input_source.h"

namespace sb::cad::host {
namespace {

// Echoes each prompt with its answer, so that the console reads as if the line had been typed. The
// second argument of Read is ignored: this source blocks on the stream and never returns early for
// queued work.
class LineSource final : public InputSource {
 public:
  LineSource(std::unique_ptr<std::istream> owned, std::istream& in, std::wstring name, bool comments)
      : owned_(std::move(owned)), in_(in), name_(std::move(name)), comments_(comments) {}

  Input Read(const std::wstring& prompt, bool) override {
    Console& console = Host::Get().console();
    std::string raw;
    for (;;) {
      if (!std::getline(in_, raw)) return {Input::Kind::End, {}};
      // Counted before comments are skipped, so Position names the physical line in the file.
      ++line_;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      // The byte order mark goes before the comment test; otherwise a ";" behind it on the first
      // line would be missed.
      if (line_ == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
      if (comments_ && !raw.empty() && raw[0] == ';') continue;
      break;
    }
    std::wstring text = sb::FromUtf8(raw);
    console.Print(prompt + (text == L"^C" || text == L"\x1b" ? L"^C" : text) + L"\n");
    if (text == L"^C" || text == L"\x1b") return {Input::Kind::Cancel, {}};
    return {Input::Kind::Text, text};
  }
  bool IsScript() const override { return true; }
  std::wstring Position() const override { return name_ + L", line " + std::to_wstring(line_); }

 private:
  std::unique_ptr<std::istream> owned_;
  std::istream& in_;
  std::wstring name_;
  bool comments_;
  int line_ = 0;
};

}  // namespace

sb::Result<std::unique_ptr<InputSource>> OpenScript(const std::string& path) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) return sb::Result<std::unique_ptr<InputSource>>::Error(L"cannot open the file");
  // Taken before `file` is moved. The stream lives on the heap, so the reference stays valid once
  // LineSource owns it.
  std::istream& in = *file;
  return std::unique_ptr<InputSource>(std::make_unique<LineSource>(std::move(file), in, sb::FromUtf8(path), true));
}

// Has no stream to own, and a line starting with ";" is an ordinary answer here.
std::unique_ptr<InputSource> StdinLines() {
  return std::make_unique<LineSource>(nullptr, std::cin, L"standard input", false);
}

}  // namespace sb::cad::host
