#pragma once
// Named trace switches, one per stand-in: SHEETBOND_TRACE=win,com (or "all")
// makes that piece print what it does on stderr. Off by default and cheap
// when off, so traces can stay in the code.
#include <string_view>

namespace sb {

bool TraceEnabled(std::string_view channel);
void TracePrint(std::string_view channel, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace sb

#define SB_TRACE(channel, ...)                                       \
  do {                                                               \
    if (::sb::TraceEnabled(channel)) ::sb::TracePrint(channel, __VA_ARGS__); \
  } while (0)
