/*
 * Filters trace output by channel: SB_TRACE asks TraceEnabled first, so a disabled channel never
 * evaluates its format arguments.
 */
#include "base/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace sb {

bool TraceEnabled(std::string_view channel) {
  // Read once, on the first call; later changes to the variable have no effect.
  static const std::string switches = [] {
    const char* v = std::getenv("SHEETBOND_TRACE");
    return std::string(v ? v : "");
  }();
  if (switches.empty()) return false;
  if (switches == "all") return true;
  std::string_view rest(switches);
  while (!rest.empty()) {
    auto comma = rest.find(',');
    // Names must match exactly, spaces and case included.
    if (rest.substr(0, comma) == channel) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

void TracePrint(std::string_view channel, const char* format, ...) {
  // Keeps prefix, message and newline together when several threads trace.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::fprintf(stderr, "[%.*s] ", static_cast<int>(channel.size()), channel.data());
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

}  // namespace sb
