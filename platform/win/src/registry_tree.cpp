#include "registry_tree.h"

#include <algorithm>

#include "base/text.h"

namespace sb::win::reg {

namespace {
wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? c - (L'a' - L'A') : c; }
}  // namespace

// Folds only a to z, so the order does not depend on the locale.
bool NameLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return AsciiUpper(x) < AsciiUpper(y); });
}

Value* Key::FindValue(const std::wstring& value_name) {
  for (auto& v : values)
    if (sb::EqualsNoCase(v.name, value_name)) return &v;
  return nullptr;
}

Key* Key::FindSubkey(const std::wstring& subkey_name) {
  auto it = subkeys.find(subkey_name);
  return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::SubkeyCreated(const std::wstring& subkey_name) {
  // Indexing adds an empty slot for a new name; an existing key keeps its first spelling.
  auto& slot = subkeys[subkey_name];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = subkey_name;
  }
  return *slot;
}

Key* Find(Key& root, const Path& path) {
  Key* key = &root;
  for (const auto& part : path) {
    key = key->FindSubkey(part);
    if (!key) return nullptr;
  }
  return key;
}

Key& FindOrCreate(Key& root, const Path& path) {
  Key* key = &root;
  for (const auto& part : path) key = &key->SubkeyCreated(part);
  return *key;
}

namespace {

struct Applier {
  Key& root;

  void operator()(const CreateKeyOp& op) const { FindOrCreate(root, op.key); }

  void operator()(const SetValueOp& op) const {
    Key& key = FindOrCreate(root, op.key);
    if (Value* existing = key.FindValue(op.value.name)) {
      // The first spelling of a name stays, as Windows keeps it.
      existing->type = op.value.type;
      existing->data = op.value.data;
    } else {
      key.values.push_back(op.value);
    }
  }

  void operator()(const DeleteValueOp& op) const {
    Key* key = Find(root, op.key);
    if (!key) return;
    std::erase_if(key->values, [&](const Value& v) { return sb::EqualsNoCase(v.name, op.name); });
  }

  void operator()(const DeleteTreeOp& op) const {
    // The root cannot be removed, so an empty path just empties it; this also keeps end() - 1
    // below valid.
    if (op.keep_key || op.key.empty()) {
      if (Key* key = Find(root, op.key)) {
        key->values.clear();
        key->subkeys.clear();
      }
      return;
    }
    Path parent_path(op.key.begin(), op.key.end() - 1);
    if (Key* parent = Find(root, parent_path)) parent->subkeys.erase(op.key.back());
  }

  void operator()(const DeleteKeyOp& op) const {
    if (op.key.empty()) return;
    Path parent_path(op.key.begin(), op.key.end() - 1);
    Key* parent = Find(root, parent_path);
    if (!parent) return;
    Key* key = parent->FindSubkey(op.key.back());
    // A key with subkeys stays, without an error; its own values do not prevent deletion.
    if (key && key->subkeys.empty()) parent->subkeys.erase(op.key.back());
  }
};

}  // namespace

void Apply(Key& root, const Op& op) { std::visit(Applier{root}, op); }

}  // namespace sb::win::reg
