// sbrc SCRIPT OUTPUT.cpp [--depfile FILE.d]
// Compiles a resource script into a C++ source that defines the module's
// resource table. Exit status 1 with "file:line: message" on stderr for a
// script that cannot be compiled; nothing is written then.
#include <cstdio>
#include <string>

#include "base/files/atomic_replace.h"
#include "base/text.h"
#include "compiler.h"

namespace {

// Whole or not at all, so that a build stopped halfway never leaves a
// half-written source that looks up to date.
bool WriteText(const std::filesystem::path& file, const std::string& text) {
  sb::Status written = sb::ReplaceFile(file, text);
  if (!written) std::fprintf(stderr, "sbrc: %s\n", sb::ToUtf8(written.message()).c_str());
  return written.ok();
}

std::string DepfilePath(const std::filesystem::path& p) {
  std::string out;
  for (char c : p.string()) {
    if (c == ' ' || c == '\\' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--depfile")) {
    std::fprintf(stderr, "usage: sbrc SCRIPT OUTPUT.cpp [--depfile FILE.d]\n");
    return 2;
  }
  const std::filesystem::path script = argv[1];
  const std::filesystem::path output = argv[2];
  sb::Result<sb::win::rc::Compiled> result = sb::win::rc::Compile(script);
  if (!result) {
    std::fprintf(stderr, "%s\n", sb::ToUtf8(result.message()).c_str());
    return 1;
  }
  if (!WriteText(output, sb::win::rc::EmitSource(result->table, script.filename().string()))) return 1;
  if (argc == 5) {
    std::string deps = DepfilePath(output) + ":";
    for (const auto& input : result->inputs) deps += " " + DepfilePath(std::filesystem::absolute(input));
    if (!WriteText(argv[4], deps + "\n")) return 1;
  }
  return 0;
}
