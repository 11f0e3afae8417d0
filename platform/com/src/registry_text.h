#pragma once
// Reading and writing the class and type-library keys under
// HKEY_CLASSES_ROOT (private to sb_com).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win/winreg.h"

namespace sb::com {

// The string value `name` (null or empty: the default value) of the key at
// `path` under HKEY_CLASSES_ROOT; nullopt when the key or value is missing
// or not a string.
std::optional<std::wstring> ReadClassesText(const std::wstring& path, const wchar_t* name = nullptr);

// True when the key at `path` exists.
bool ClassesKeyExists(const std::wstring& path);

// The names of the subkeys of the key at `path` (none when it is missing).
std::vector<std::wstring> ClassesSubKeys(const std::wstring& path);

// A batch of changes under one root (HKEY_CLASSES_ROOT unless told
// otherwise). The registry writes its file when a key is closed, so the
// writer keeps its keys open and closes them together: one file write for
// the whole batch. Each call returns the registry's error code; Finish() the
// outcome of the write.
class ClassesWriter {
 public:
  explicit ClassesWriter(HKEY root = HKEY_CLASSES_ROOT) : root_(root) {}
  ~ClassesWriter();
  ClassesWriter(const ClassesWriter&) = delete;
  ClassesWriter& operator=(const ClassesWriter&) = delete;

  // Creates the key (and its parents) when missing.
  LONG CreateKey(const std::wstring& path);
  // Creates the key when missing and sets its string value `name` (null:
  // the default value).
  LONG SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value);
  // The same for a value of any type, `data` as the registry stores it.
  LONG SetValue(const std::wstring& path, const wchar_t* name, DWORD type, const std::vector<BYTE>& data);
  // Removes the key with everything under it; a missing key is no error.
  LONG DeleteTree(const std::wstring& path);
  // Removes one value; a missing value is no error.
  LONG DeleteValue(const std::wstring& path, const wchar_t* name);
  // True when the key has subkeys.
  bool HasSubKeys(const std::wstring& path);
  // Closes every key; returns the first failure of the file write, if any.
  LONG Finish();

 private:
  LONG Open(const std::wstring& path, bool create, HKEY* key);
  HKEY root_;
  std::map<std::wstring, HKEY> keys_;  // by path, upper-cased
};

}  // namespace sb::com
