#pragma once
// Texts the host hands out as buffers of their own (names, tags, layers,
// attribute texts): copied, then released with acutDelBuffer.
#include <string>

#include "app/host/host_api.h"

// The text of the buffer, which is released; a null buffer gives "".
inline std::wstring TakeHostText(ACHAR* buffer) {
  std::wstring text = buffer ? std::wstring(buffer) : std::wstring();
  acutDelBuffer(buffer);
  return text;
}
