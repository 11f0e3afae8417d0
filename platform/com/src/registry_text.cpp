/*
 * Reads and changes registry keys by path. The free functions open a key under HKEY_CLASSES_ROOT,
 * query it and close it again within the call. ClassesWriter instead goes through Open, which
 * keeps handles in keys_ for reuse until Finish closes them or DeleteTree has to drop them. Finish
 * may be called more than once, and a change made after it simply opens keys anew.
 */
#include "registry_text.h"

#include <vector>

#include "base/text.h"

namespace sb::com {

namespace {

// Makes the map key for keys_: key names ignore case, so spellings that differ in ASCII case share
// one handle.
std::wstring Folded(const std::wstring& path) {
  std::wstring out = path;
  for (wchar_t& c : out) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - 32 : c);
  return out;
}

}  // namespace

std::optional<std::wstring> ReadClassesText(const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::wstring> result;
  // Most values (class ids, ProgIDs, paths) fit the first buffer: one query
  // instead of one for the size and one for the text.
  std::vector<wchar_t> buffer(128, L'\0');
  DWORD type = 0;
  // Sizes are in bytes here, not characters.
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  // The failed query left the needed byte count in `size`. A stored text of 201 characters,
  // terminator included, gets a buffer of 202 for the second query.
  if (rc == ERROR_MORE_DATA && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  }
  if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The stored text may or may not carry terminators, so trailing nulls are trimmed. An empty
    // value yields an empty string, which differs from nullopt.
    std::wstring text(buffer.data(), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    result = text;
  }
  RegCloseKey(key);
  return result;
}

bool ClassesKeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::vector<std::wstring> ClassesSubKeys(const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Reset for each call, because RegEnumKeyExW replaces it with the length of the name it
    // returned. 256 holds a 255-character name and its null.
    DWORD length = 256;
    LONG rc = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    // Normally the end of the list; another error also stops here and the names found so far are
    // returned.
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

// Closes what is still open but loses the result; after an explicit Finish there is nothing left
// to do.
ClassesWriter::~ClassesWriter() { Finish(); }

// The handle handed out belongs to keys_, so callers must not close it. A failed open is not
// remembered.
LONG ClassesWriter::Open(const std::wstring& path, bool create, HKEY* key) {
  auto it = keys_.find(Folded(path));
  if (it != keys_.end()) {
    *key = it->second;
    return ERROR_SUCCESS;
  }
  LONG rc = create ? RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                     nullptr, key, nullptr)
                   : RegOpenKeyExW(root_, path.c_str(), 0, KEY_ALL_ACCESS, key);
  if (rc == ERROR_SUCCESS) keys_.emplace(Folded(path), *key);
  return rc;
}

LONG ClassesWriter::CreateKey(const std::wstring& path) {
  HKEY key = nullptr;
  return Open(path, true, &key);
}

LONG ClassesWriter::SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  // The + 1 takes in the terminator that c_str() guarantees.
  return SetValue(path, name, REG_SZ, std::vector<BYTE>(bytes, bytes + (value.size() + 1) * sizeof(wchar_t)));
}

LONG ClassesWriter::SetValue(const std::wstring& path, const wchar_t* name, DWORD type,
                             const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  LONG rc = Open(path, true, &key);
  if (rc != ERROR_SUCCESS) return rc;
  return RegSetValueExW(key, name, 0, type, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
}

LONG ClassesWriter::DeleteTree(const std::wstring& path) {
  // Our handles below the key would name deleted keys: close them first. A
  // close writes the file, which is only a matter of how often.
  std::wstring prefix = Folded(path);
  for (auto it = keys_.begin(); it != keys_.end();) {
    // The added backslash limits the match to real descendants: deleting CLSID\A closes CLSID\A\B
    // but leaves CLSID\AB open.
    if (it->first == prefix || it->first.rfind(prefix + L"\\", 0) == 0) {
      RegCloseKey(it->second);
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
  HKEY root = nullptr;
  LONG rc = Open(L"", false, &root);  // kept and closed with the others
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegDeleteTreeW(root, path.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG ClassesWriter::DeleteValue(const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  // Opened without creating, so removing a value does not bring a missing key into being.
  LONG rc = Open(path, false, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegDeleteValueW(key, name);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

bool ClassesWriter::HasSubKeys(const std::wstring& path) {
  HKEY key = nullptr;
  // A key that cannot be opened counts as having no subkeys; UnregisterKey then calls DeleteTree,
  // which accepts a missing key.
  if (Open(path, false, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return true;  // when unsure, keep the key
  return subkeys != 0;
}

LONG ClassesWriter::Finish() {
  LONG first = ERROR_SUCCESS;
  // Goes on closing after a failure so no handle is left open.
  for (auto& [path, key] : keys_) {
    LONG rc = RegCloseKey(key);
    if (first == ERROR_SUCCESS && rc != ERROR_SUCCESS) first = rc;
  }
  keys_.clear();
  return first;
}

}  // namespace sb::com
