/*
 * Wraps opening, sizing, reading, writing and closing into single calls, so a test can compare
 * plain values. The typed helpers go through Read and Write, and no handle outlives a call.
 */
#pragma once
// Small readers and writers over the registry calls, so tests state values
// rather than buffer handling.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win/winreg.h"

namespace regtest {

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

inline std::optional<RawValue> Read(HKEY root, const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  std::optional<RawValue> result;
  // The first query passes no buffer and only learns the size; the second fills a buffer of that
  // size. A failure in either leaves the result empty.
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS) result = value;
  }
  RegCloseKey(key);
  return result;
}

inline std::optional<DWORD> ReadDword(HKEY root, const wchar_t* path, const wchar_t* name) {
  auto value = Read(root, path, name);
  // A value of another type or length counts as absent, so the copy below always has exactly 4
  // bytes.
  if (!value || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
  DWORD number;
  std::memcpy(&number, value->data.data(), 4);
  return number;
}

// Adds no terminating null: a caller who wants one includes it in the view's length.
inline std::vector<BYTE> Bytes(std::wstring_view text) {
  std::vector<BYTE> out(text.size() * sizeof(wchar_t));
  std::memcpy(out.data(), text.data(), out.size());
  return out;
}

inline std::vector<BYTE> Bytes(DWORD number) {
  std::vector<BYTE> out(4);
  std::memcpy(out.data(), &number, 4);
  return out;
}

// Creates the key, sets one value and closes the key: ERROR_SUCCESS or the
// first failure.
inline LONG Write(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  LONG closed = RegCloseKey(key);
  // A failed set takes precedence, but a failure that shows only on closing still reaches the
  // caller.
  return rc != ERROR_SUCCESS ? rc : closed;
}

inline LONG WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD number) {
  return Write(root, path, name, REG_DWORD, Bytes(number));
}

}  // namespace regtest
