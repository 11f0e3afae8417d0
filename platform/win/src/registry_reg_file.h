#pragma once
// The .reg text of a hive: "Windows Registry Editor Version 5.00", then one
// "[ROOT\path]" line per key followed by its values:
//   "name"="text"            REG_SZ, with \\ and \" escaped
//   "name"=dword:0000000a    REG_DWORD of 4 bytes
//   "name"=hex:01,02         REG_BINARY
//   "name"=hex(N):..         any other type N (hex); string types 1, 2 and 7
//                            as UTF-16LE bytes, as on Windows
//   @=...                    the default value
// Long hex lists continue on the next line after a trailing '\'. Reading
// also takes ';' comments, "[-path]" and "name"=- deletions, a UTF-8 byte
// order mark, CR LF line ends and a UTF-16LE file (what the Windows editor
// exports), so a person's own edits and exports are understood.
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "registry_tree.h"

namespace sb::win::reg {

struct ParseError {
  int line = 0;  // 1-based
  std::string reason;
};

// The tree of `bytes` (a whole file), whose keys must all lie under
// `root_name` ("HKEY_CURRENT_USER"), or the first line refused.
sb::Result<Key, ParseError> ParseHive(std::string_view bytes, std::wstring_view root_name);

// The file text of a hive, UTF-8 with LF line ends. Every key is written, so
// empty keys survive; the root's own line only when it holds values.
std::string FormatHive(const Key& root, std::wstring_view root_name);

// Whether `data` of a string type can be stored and written back unchanged:
// whole wchar_t units, each a Unicode scalar value.
bool IsStorableString(const std::vector<BYTE>& data);
bool IsStorableName(std::wstring_view name);

}  // namespace sb::win::reg
