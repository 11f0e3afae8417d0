// sbreg: the per-user registry from a terminal, as a person checks what the
// add-in and the spreadsheet server stored.
//   sbreg query KEY              values and subkeys of KEY
//   sbreg set KEY NAME TYPE DATA TYPE: sz, expand_sz, dword (decimal or 0x..)
//   sbreg delete KEY [NAME]      the value NAME, or KEY with all under it
//   sbreg export HIVE            the hive's .reg file as the registry reads it
// KEY is HKCU\path or HKCR\path (or the long root names); NAME "@" or ""
// is the default value.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "win/winreg.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: sbreg query KEY\n"
               "       sbreg set KEY NAME sz|expand_sz|dword DATA\n"
               "       sbreg delete KEY [NAME]\n"
               "       sbreg export HKCU|HKCR\n"
               "KEY is HKCU\\path or HKCR\\path; NAME @ is the default value\n");
  // Status 2 marks a command line that could not be carried out as written; an operation that was
  // tried and failed gives 1.
  return 2;
}

// Turns a registry error into one line on standard error and gives the caller its exit status. The
// number is printed beside the text, so a code that only reads "failed" can still be told apart.
int Fail(const std::string& what, LONG rc) {
  const char* text = rc == ERROR_FILE_NOT_FOUND       ? "not found"
                     : rc == ERROR_ACCESS_DENIED      ? "access denied"
                     : rc == ERROR_INVALID_PARAMETER  ? "invalid name or data"
                     : rc == ERROR_BAD_PATHNAME       ? "bad key path"
                     : rc == ERROR_CANTWRITE          ? "the hive file could not be written"
                                                      : "failed";
  std::fprintf(stderr, "sbreg: %s: %s (error %d)\n", what.c_str(), text, static_cast<int>(rc));
  return 1;
}

// Cuts the key at its first backslash: HKCU\Software\X gives the root HKEY_CURRENT_USER and the
// path Software\X. A bare HKCU has no backslash, so the head is the whole key and the path is
// empty, which Delete and export depend on. When the root is unknown, root and root_name stay
// unset and must not be used.
bool SplitRoot(const std::wstring& key, HKEY& root, std::wstring& path, std::wstring& root_name) {
  std::wstring head = key.substr(0, key.find(L'\\'));
  path = head.size() < key.size() ? key.substr(head.size() + 1) : L"";
  if (sb::EqualsNoCase(head, L"HKCU") || sb::EqualsNoCase(head, L"HKEY_CURRENT_USER")) {
    root = HKEY_CURRENT_USER;
    root_name = L"HKEY_CURRENT_USER";
    return true;
  }
  if (sb::EqualsNoCase(head, L"HKCR") || sb::EqualsNoCase(head, L"HKEY_CLASSES_ROOT")) {
    root = HKEY_CLASSES_ROOT;
    root_name = L"HKEY_CLASSES_ROOT";
    return true;
  }
  return false;
}

// The registry names a key's default value with the empty string, which is awkward to type in a
// shell, so "@" is mapped to it here for both Set and Delete.
std::wstring ValueName(const std::wstring& name) { return name == L"@" ? L"" : name; }

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_" + std::to_string(type);
  }
}

// Renders data by its type only when its size fits that type, and falls through to plain hex
// otherwise. A REG_DWORD of the three bytes 01 02 03 therefore shows as 010203 instead of being
// read past its end.
std::string Shown(DWORD type, const std::vector<BYTE>& data) {
  char text[32];
  if ((type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && data.size() % sizeof(wchar_t) == 0) {
    std::wstring units(data.size() / sizeof(wchar_t), L'\0');
    // The bytes are copied into a string because a byte buffer promises no alignment for wchar_t.
    // An empty vector may have a null pointer, which memcpy must not be given.
    if (!data.empty()) std::memcpy(units.data(), data.data(), data.size());
    while (!units.empty() && units.back() == L'\0') units.pop_back();
    std::string out;
    // Trailing nulls are gone by now, so any null left separates strings, as in REG_MULTI_SZ. The
    // units a, null, b, null, null print as a\0b.
    for (wchar_t c : units) out += c == L'\0' ? std::string("\\0") : sb::ToUtf8(std::wstring_view(&c, 1));
    return out;
  }
  if (type == REG_DWORD && data.size() == 4) {
    DWORD n;
    std::memcpy(&n, data.data(), 4);
    std::snprintf(text, sizeof text, "0x%x", n);
    return text;
  }
  if (type == REG_QWORD && data.size() == 8) {
    unsigned long long n;
    std::memcpy(&n, data.data(), 8);
    std::snprintf(text, sizeof text, "0x%llx", n);
    return text;
  }
  std::string out;
  for (BYTE b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    out += text;
  }
  return out;
}

// Lists one level of a key: first its values, indented, then its subkeys. Both loops count an
// index up from 0 until the registry answers with something other than success.
int Query(HKEY root, const std::wstring& path, const std::wstring& root_name) {
  HKEY key = nullptr;
  std::string shown = sb::ToUtf8(path.empty() ? root_name : root_name + L"\\" + path);
  if (LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key); rc != ERROR_SUCCESS) return Fail(shown, rc);
  std::printf("%s\n", shown.c_str());
  // One buffer serves both loops. The calls overwrite chars with the length of the name found, so
  // it must be set back to the full buffer size before each call.
  std::vector<wchar_t> name(16384);
  for (DWORD i = 0;; ++i) {
    DWORD chars = static_cast<DWORD>(name.size()), type = 0, size = 0;
    // The first call passes no data buffer and only learns the size; the second, with the same
    // index, fetches the data into a vector of that size.
    if (RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<BYTE> data(size);
    chars = static_cast<DWORD>(name.size());
    if (RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    std::wstring value_name(name.data(), chars);
    // The converted strings are temporaries that live until the end of this statement, so their
    // c_str() pointers are good for the printf but could not be kept in variables.
    std::printf("    %s    %s    %s\n", value_name.empty() ? "(Default)" : sb::ToUtf8(value_name).c_str(),
                TypeName(type).c_str(), Shown(type, data).c_str());
  }
  // Subkeys are printed with the full path and the long root name, a form SplitRoot accepts, so a
  // printed line can be given back as KEY.
  for (DWORD i = 0;; ++i) {
    DWORD chars = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::printf("%s\\%s\n", shown.c_str(), sb::ToUtf8(std::wstring(name.data(), chars)).c_str());
  }
  RegCloseKey(key);
  return 0;
}

// Encodes the data completely before touching the registry, so a wrong type or number returns 2
// without leaving a newly created key behind.
int Set(HKEY root, const std::wstring& path, const std::wstring& name, const std::string& type,
        const std::wstring& data) {
  std::vector<BYTE> bytes;
  DWORD reg_type;
  if (type == "sz" || type == "expand_sz") {
    reg_type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    // The terminating null is part of the stored data, as string values expect: "ab" is stored as
    // three wchar_t units.
    bytes.resize((data.size() + 1) * sizeof(wchar_t));
    std::memcpy(bytes.data(), data.c_str(), bytes.size());
  } else if (type == "dword") {
    std::string digits = sb::ToUtf8(data);
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base, so 16 and 0x10 both give 16.
    unsigned long long n = std::strtoull(digits.c_str(), &end, 0);
    // Each test catches something strtoull lets through: no digits at all, trailing text as in
    // 12x, overflow (errno), and values wider than 32 bits. The minus sign needs its own test
    // because strtoull negates modulo 2^64, so -18446744073709551615 would come out as 1.
    if (digits.empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull || digits[0] == '-') {
      std::fprintf(stderr, "sbreg: %s is not a dword (decimal or 0x hex)\n", digits.c_str());
      return 2;
    }
    reg_type = REG_DWORD;
    DWORD number = static_cast<DWORD>(n);
    bytes.resize(4);
    std::memcpy(bytes.data(), &number, 4);
  } else {
    return Usage();
  }
  HKEY key = nullptr;
  // This call opens the key if it exists and creates it otherwise, so set needs no separate step
  // for a new key.
  if (LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr); rc != 0)
    return Fail(sb::ToUtf8(path), rc);
  LONG rc = RegSetValueExW(key, ValueName(name).c_str(), 0, reg_type, bytes.data(), static_cast<DWORD>(bytes.size()));
  LONG closed = RegCloseKey(key);
  // Success needs both the write and the close to succeed. When both fail, the write's error is
  // shown, as it came first.
  if (rc != ERROR_SUCCESS || closed != ERROR_SUCCESS) return Fail(sb::ToUtf8(name), rc ? rc : closed);
  return 0;
}

// A null name and an empty one mean different things: null deletes the key with all under it,
// while a pointer to "" or "@" deletes only the default value.
int Delete(HKEY root, const std::wstring& path, const std::wstring* name) {
  if (!name) {
    // With an empty path the tree deletion below would be aimed at the root itself, so it stops
    // here before any registry call.
    if (path.empty()) {
      std::fprintf(stderr, "sbreg: refusing to delete a whole hive\n");
      return 2;
    }
    if (LONG rc = RegDeleteTreeW(root, path.c_str()); rc != ERROR_SUCCESS) return Fail(sb::ToUtf8(path), rc);
    return 0;
  }
  HKEY key = nullptr;
  if (LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, &key); rc != ERROR_SUCCESS)
    return Fail(sb::ToUtf8(path), rc);
  LONG rc = RegDeleteValueW(key, ValueName(*name).c_str());
  LONG closed = RegCloseKey(key);
  if (rc != ERROR_SUCCESS || closed != ERROR_SUCCESS) return Fail(sb::ToUtf8(*name), rc ? rc : closed);
  return 0;
}

// Copies the hive's file to standard output byte for byte, without parsing it or going through
// Query's formatting.
int Export(const std::wstring& root_name) {
  HKEY root = root_name == L"HKEY_CURRENT_USER" ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
  // Reading the root first lets the registry set a damaged file aside.
  DWORD subkeys = 0;
  (void)RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
  auto file = sb::UserRoot() / "registry" / (root == HKEY_CURRENT_USER ? "HKCU.reg" : "HKCR.reg");
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) {
    // With no file to open, the header alone is written, which is still a well-formed .reg file
    // with no keys in it.
    std::printf("Windows Registry Editor Version 5.00\n\n");
    return 0;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, stdout);
  std::fclose(in);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Each command needs at least a key or hive, so from here on argv[2] and args[0] exist.
    if (argc < 3) return Usage();
    if (sb::Status root = sb::CheckUserRoot(); !root) {
      std::fprintf(stderr, "sbreg: %s\n", sb::ToUtf8(root.message()).c_str());
      return 1;
    }
    std::string command = argv[1];
    std::vector<std::wstring> args;
    // args starts at argv[2], so args[i] is argv[i + 2]. For "set HKCU\A n sz hi", args[1] is n,
    // args[3] is hi, and the type is taken unconverted from argv[4].
    for (int i = 2; i < argc; ++i) args.push_back(sb::FromUtf8(argv[i]));
    HKEY root;
    std::wstring path, root_name;
    if (!SplitRoot(args[0], root, path, root_name)) {
      std::fprintf(stderr, "sbreg: %s does not start with HKCU or HKCR\n", argv[2]);
      return 2;
    }
    // A command matches only with its exact argument count; a known command with too few or too
    // many falls through to the usage text at the end.
    if (command == "query" && args.size() == 1) return Query(root, path, root_name);
    if (command == "set" && args.size() == 4) return Set(root, path, args[1], argv[4], args[3]);
    if (command == "delete" && (args.size() == 1 || args.size() == 2))
      return Delete(root, path, args.size() == 2 ? &args[1] : nullptr);
    // Export works on a whole hive, so a key with a path below the root is not accepted.
    if (command == "export" && args.size() == 1 && path.empty()) return Export(root_name);
    return Usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sbreg: %s\n", e.what());
    return 1;
  }
}
