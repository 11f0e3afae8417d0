#pragma once
// A hive in memory: keys with case-preserving names compared ignoring case,
// values in creation order, and the changes a process makes, as operations
// that can be replayed onto a fresher copy of the hive read from disk.
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "win/types.h"

namespace sb::win::reg {

// Windows' limits; the depth also bounds every recursion over a tree.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;

// Windows orders subkeys by their upper-cased names ('_' after the letters).
struct NameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};

struct Value {
  std::wstring name;  // "" is the default value
  DWORD type = 0;
  std::vector<BYTE> data;  // as the caller gave it (strings: wchar_t units)
};

struct Key {
  std::wstring name;
  std::vector<Value> values;
  std::map<std::wstring, std::unique_ptr<Key>, NameLess> subkeys;

  Value* FindValue(const std::wstring& value_name);
  Key* FindSubkey(const std::wstring& subkey_name);
  // The subkey, created with this spelling when missing.
  Key& SubkeyCreated(const std::wstring& subkey_name);
};

using Path = std::vector<std::wstring>;

// The key at `path` under `root`, or null.
Key* Find(Key& root, const Path& path);
// The key at `path`, creating what is missing with the spelling of `path`.
Key& FindOrCreate(Key& root, const Path& path);

// One change, by the full path of the key it touches.
struct CreateKeyOp {
  Path key;
};
struct SetValueOp {
  Path key;
  Value value;
};
struct DeleteValueOp {
  Path key;
  std::wstring name;
};
struct DeleteTreeOp {  // the key's contents, and the key too unless keep_key
  Path key;
  bool keep_key = false;
};
struct DeleteKeyOp {  // the key, only while it has no subkeys
  Path key;
};
using Op = std::variant<CreateKeyOp, SetValueOp, DeleteValueOp, DeleteTreeOp, DeleteKeyOp>;

// Applies one change. Replayed onto a hive another process has changed, a
// value is set even when that process removed its key meanwhile (the key is
// made again: the later write wins), and a deletion of what is already gone
// does nothing.
void Apply(Key& root, const Op& op);

}  // namespace sb::win::reg
