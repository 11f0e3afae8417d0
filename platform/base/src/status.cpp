#include "base/status.h"

#include <cstring>

#include "base/text.h"

namespace sb {

Status Status::SystemError(std::wstring message, int error_number) {
  char buffer[256];
  // The GNU strerror_r returns its text, which need not be in the buffer.
  const char* reason = ::strerror_r(error_number, buffer, sizeof buffer);
  return Status(std::move(message) + L": " + FromUtf8(reason), error_number);
}

}  // namespace sb
