/*
 * Applies registration scripts to the registry. A script is split into tokens, a recursive-descent
 * parser turns them into a tree of roots, keys and values, and the tree is then walked to write or
 * remove keys through one ClassesWriter per root block. Parsing finishes before the first registry
 * call, so a script error leaves the registry untouched, while a registry failure partway does not
 * undo what was already done. Script errors travel as ScriptError exceptions up to Apply, which
 * turns them into an HRESULT and a message with the line number.
 */
#include "com/registrar.h"

#include <cerrno>
#include <cwchar>
#include <new>
#include <optional>
#include <vector>

#include "base/text.h"
#include "registry_text.h"

namespace sb::com {

namespace {

// Folds ASCII letters without consulting the locale, by the distance of 32 between the cases: a
// (97) becomes A (65). Other characters stay as they are.
std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - 32 : c);
  return s;
}

struct Token {
  std::wstring text;
  // Keeps a quoted '{' or 'Delete' apart from the bare word, which has a meaning in the grammar.
  bool quoted = false;
  int line = 1;
};

struct ScriptError {
  int line;
  std::wstring what;
};

// Splits the script into whitespace-separated words and quoted texts.
std::vector<Token> Tokenize(const std::wstring& script) {
  std::vector<Token> tokens;
  int line = 1;
  std::size_t i = 0;
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; };
  while (i < script.size()) {
    wchar_t c = script[i];
    // The word loop below stops before a newline and the quoted loop counts its own, so no newline
    // is counted twice.
    if (c == L'\n') ++line;
    if (blank(c)) {
      ++i;
      continue;
    }
    Token token;
    // The line where the token starts, so an unclosed quote is reported where it was opened.
    token.line = line;
    if (c == L'\'') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < script.size()) {
        if (script[i] == L'\'') {
          // Two quotes in a row stand for one inside the text: 'it''s' yields it's. The bounds
          // check lets a closing quote be the script's last character.
          if (i + 1 < script.size() && script[i + 1] == L'\'') {
            token.text.push_back(L'\'');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (script[i] == L'\n') ++line;
        token.text.push_back(script[i++]);
      }
      if (!closed) throw ScriptError{token.line, L"a quoted text is not closed"};
    } else {
      while (i < script.size() && !blank(script[i])) {
        // Words end at blanks alone, so s'text' is refused and has to be written s 'text'.
        // Likewise a{ is one word, not a name and a brace.
        if (script[i] == L'\'') throw ScriptError{line, L"a quote inside the word \"" + token.text + L"\""};
        token.text.push_back(script[i++]);
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

struct Value {
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};

// One key of the script with its subtree. `value` is the key's default value and stays empty when
// the script gives none, in which case registering leaves the default value alone; `values` holds
// the named ones in script order.
struct Key {
  enum class Flag { kNone, kNoRemove, kForceRemove, kDelete };
  Flag flag = Flag::kNone;
  std::wstring name;
  std::optional<Value> value;
  std::vector<std::pair<std::wstring, Value>> values;
  std::vector<Key> children;
};

struct Root {
  HKEY hive;
  std::vector<Key> keys;
};

// Grammar: a root name, then { keys }. A key is an optional flag, a name, an optional = type
// 'text', and an optional { } block that mixes val name = type 'text' lines with child keys. pos_
// moves forward only; one token of lookahead decides each choice.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::map<std::wstring, std::wstring>& replacements)
      : tokens_(std::move(tokens)), replacements_(replacements) {}

  std::vector<Root> Script() {
    std::vector<Root> roots;
    while (!AtEnd()) {
      const Token& t = Next();
      std::wstring name = Upper(t.text);
      HKEY hive = nullptr;
      if (!t.quoted && (name == L"HKCR" || name == L"HKEY_CLASSES_ROOT")) hive = HKEY_CLASSES_ROOT;
      if (!t.quoted && (name == L"HKCU" || name == L"HKEY_CURRENT_USER")) hive = HKEY_CURRENT_USER;
      if (hive == nullptr) throw ScriptError{t.line, L"\"" + t.text + L"\" is not a root key this registry has"};
      roots.push_back({hive, Block()});
    }
    return roots;
  }

 private:
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // For error messages: past the end it falls back to the last token's line, or 1 for a script
  // without tokens.
  int Line() const { return AtEnd() ? (tokens_.empty() ? 1 : tokens_.back().line) : tokens_[pos_].line; }
  // The reference stays valid for the parser's lifetime because tokens_ is not changed after
  // construction; callers keep it across further calls.
  const Token& Next() {
    if (AtEnd()) throw ScriptError{Line(), L"the script ends too early"};
    return tokens_[pos_++];
  }
  // Compares exactly and ignores quoted tokens, so a child key named val can still be written as
  // 'val'.
  bool Peek(const wchar_t* word) const { return !AtEnd() && !tokens_[pos_].quoted && tokens_[pos_].text == word; }
  void Expect(const wchar_t* word) {
    const Token& t = Next();
    if (t.quoted || t.text != word)
      throw ScriptError{t.line, std::wstring(L"\"") + word + L"\" expected, found \"" + t.text + L"\""};
  }

  // %NAME% replaced inside one name or text.
  std::wstring Replace(const Token& t) const {
    std::wstring out;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      if (t.text[i] != L'%') {
        out.push_back(t.text[i]);
        continue;
      }
      std::size_t end = t.text.find(L'%', i + 1);
      if (end == std::wstring::npos) throw ScriptError{t.line, L"a % without its closing %"};
      std::wstring name = t.text.substr(i + 1, end - i - 1);
      // %% stands for a plain percent sign: 100%% becomes 100%.
      if (name.empty()) {
        out.push_back(L'%');
      } else {
        auto it = replacements_.find(Upper(name));
        if (it == replacements_.end()) throw ScriptError{t.line, L"no replacement for %" + name + L"%"};
        out += it->second;
      }
      // Continues after the closing %, so the inserted text is not itself searched for %NAME%.
      i = end;
    }
    return out;
  }

  // Checks the bare token for punctuation before replacement, but length, emptiness and
  // backslashes after it, so a replacement cannot turn one name into a path of several keys. It
  // serves value names too.
  std::wstring Name(const Token& t) const {
    if (!t.quoted && (t.text == L"{" || t.text == L"}" || t.text == L"="))
      throw ScriptError{t.line, L"a name expected, found \"" + t.text + L"\""};
    std::wstring name = Replace(t);
    if (name.empty()) throw ScriptError{t.line, L"an empty key name"};
    if (name.find(L'\\') != std::wstring::npos) throw ScriptError{t.line, L"a key name with a backslash: " + name};
    if (name.size() > 255) throw ScriptError{t.line, L"a key name longer than 255 characters"};
    return name;
  }

  // Reads the type letter and its text and builds the bytes as the registry stores them.
  Value ReadValue() {
    const Token& type = Next();
    const Token& text = Next();
    if (type.quoted || !text.quoted) throw ScriptError{type.line, L"a value is a type letter and a quoted text"};
    std::wstring v = Replace(text);
    Value value;
    std::wstring letter = Upper(type.text);
    // Copies the characters and appends `nulls` zero characters, since the stored size includes
    // the terminators: ab with one null takes 3 * sizeof(wchar_t) bytes.
    auto wide = [&value](const std::wstring& s, std::size_t nulls) {
      const auto* b = reinterpret_cast<const BYTE*>(s.data());
      value.data.assign(b, b + s.size() * sizeof(wchar_t));
      value.data.resize(value.data.size() + nulls * sizeof(wchar_t), 0);
    };
    if (letter == L"S" || letter == L"E") {
      value.type = letter == L"S" ? REG_SZ : REG_EXPAND_SZ;
      wide(v, 1);
    } else if (letter == L"M") {
      value.type = REG_MULTI_SZ;
      std::wstring multi;
      for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash followed by 0 separates the strings: a\0b is stored as a, null, b, null,
        // null, the last two ending the string and the list.
        if (v[i] == L'\\' && i + 1 < v.size() && v[i + 1] == L'0') {
          multi.push_back(L'\0');
          ++i;
        } else {
          multi.push_back(v[i]);
        }
      }
      wide(multi, 2);
    } else if (letter == L"D") {
      value.type = REG_DWORD;
      wchar_t* end = nullptr;
      // A bare 0x is too short to count as hex; it is read as decimal, stops at the x and is
      // refused below. A leading zero does not mean octal: 010 is 10.
      bool hex = v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X');
      // wcstoull reports overflow through errno but does not reset it on success, so an old value
      // would look like a failure.
      errno = 0;
      unsigned long long n = std::wcstoull(v.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
      if (v.empty() || end == v.c_str() + (hex ? 2 : 0) || *end != L'\0' || errno != 0 || n > 0xFFFFFFFFull ||
          v[0] == L'-' || v[0] == L'+')
        throw ScriptError{text.line, L"not a 32-bit number: '" + v + L"'"};
      DWORD d = static_cast<DWORD>(n);
      const auto* b = reinterpret_cast<const BYTE*>(&d);
      value.data.assign(b, b + sizeof d);
    } else if (letter == L"B") {
      value.type = REG_BINARY;
      std::wstring digits;
      // Spaces are dropped first, so they may stand anywhere: 'DE AD' gives DEAD, and D, E become
      // 13 * 16 + 14 = 222, the byte DE.
      for (wchar_t c : v)
        if (c != L' ') digits.push_back(c);
      if (digits.size() % 2 != 0) throw ScriptError{text.line, L"binary data with an odd number of hex digits"};
      for (std::size_t i = 0; i < digits.size(); i += 2) {
        auto hexValue = [&](wchar_t c) -> int {
          if (c >= L'0' && c <= L'9') return c - L'0';
          if (c >= L'a' && c <= L'f') return c - L'a' + 10;
          if (c >= L'A' && c <= L'F') return c - L'A' + 10;
          throw ScriptError{text.line, L"not a hex digit in binary data"};
        };
        value.data.push_back(static_cast<BYTE>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1])));
      }
    } else {
      throw ScriptError{type.line, L"\"" + type.text + L"\" is no value type (s, e, d, m or b)"};
    }
    return value;
  }

  // { items }
  std::vector<Key> Block() {
    Expect(L"{");
    std::vector<Key> keys;
    while (!Peek(L"}")) {
      if (AtEnd()) throw ScriptError{Line(), L"a \"}\" is missing"};
      // A root itself gets no values from a script, so val is refused at this level.
      if (Peek(L"val")) throw ScriptError{Line(), L"a value line belongs inside a key"};
      keys.push_back(ReadKey());
    }
    Expect(L"}");
    return keys;
  }

  // Calls itself for child keys, so nesting in the script becomes nesting in `children`.
  Key ReadKey() {
    Key key;
    const Token* t = &Next();
    std::wstring word = Upper(t->text);
    // Flags match in any case but must be unquoted; a key that is really called Delete is written
    // 'Delete'.
    if (!t->quoted && (word == L"NOREMOVE" || word == L"FORCEREMOVE" || word == L"DELETE")) {
      key.flag = word == L"NOREMOVE" ? Key::Flag::kNoRemove
                 : word == L"FORCEREMOVE" ? Key::Flag::kForceRemove
                                          : Key::Flag::kDelete;
      t = &Next();
    }
    key.name = Name(*t);
    if (Peek(L"=")) {
      Next();
      key.value = ReadValue();
    }
    if (Peek(L"{")) {
      Expect(L"{");
      while (!Peek(L"}")) {
        if (AtEnd()) throw ScriptError{Line(), L"a \"}\" is missing"};
        if (Peek(L"val")) {
          Next();
          std::wstring name = Name(Next());
          Expect(L"=");
          key.values.emplace_back(std::move(name), ReadValue());
        } else {
          key.children.push_back(ReadKey());
        }
      }
      Expect(L"}");
    }
    return key;
  }

  std::vector<Token> tokens_;
  const std::map<std::wstring, std::wstring>& replacements_;
  std::size_t pos_ = 0;
};

// A top-level key gets no leading backslash, as its path is relative to the root.
std::wstring Join(const std::wstring& parent, const std::wstring& name) {
  return parent.empty() ? name : parent + L"\\" + name;
}

// Each returns the first registry failure, ERROR_SUCCESS when all went well.
LONG RegisterKey(ClassesWriter& writer, const std::wstring& parent, const Key& key) {
  const std::wstring path = Join(parent, key.name);
  // Anything the script lists below a Delete key is parsed but not applied.
  if (key.flag == Key::Flag::kDelete) return writer.DeleteTree(path);
  LONG rc = ERROR_SUCCESS;
  // ForceRemove clears the old tree first, so the key ends up with just what the script lists.
  if (key.flag == Key::Flag::kForceRemove) rc = writer.DeleteTree(path);
  if (rc == ERROR_SUCCESS) rc = writer.CreateKey(path);
  if (rc == ERROR_SUCCESS && key.value) rc = writer.SetValue(path, nullptr, key.value->type, key.value->data);
  for (const auto& [name, value] : key.values)
    if (rc == ERROR_SUCCESS) rc = writer.SetValue(path, name.c_str(), value.type, value.data);
  for (const auto& child : key.children)
    if (rc == ERROR_SUCCESS) rc = RegisterKey(writer, path, child);
  return rc;
}

// Undoes RegisterKey from the leaves up. Unlike registering, it goes on after a failure, to remove
// as much as it can, and returns the first error.
LONG UnregisterKey(ClassesWriter& writer, const std::wstring& parent, const Key& key) {
  const std::wstring path = Join(parent, key.name);
  switch (key.flag) {
    case Key::Flag::kDelete: return ERROR_SUCCESS;
    case Key::Flag::kForceRemove: return writer.DeleteTree(path);
    default: break;
  }
  LONG rc = ERROR_SUCCESS;
  for (const auto& child : key.children) {
    LONG r = UnregisterKey(writer, path, child);
    if (rc == ERROR_SUCCESS) rc = r;
  }
  // A NoRemove key stays, along with its default value; its named values from the script and its
  // children's entries are removed.
  if (key.flag == Key::Flag::kNoRemove) {
    for (const auto& [name, value] : key.values) {
      LONG r = writer.DeleteValue(path, name.c_str());
      if (rc == ERROR_SUCCESS) rc = r;
    }
    return rc;
  }
  // A key that still has subkeys, for instance ones added by others, is kept whole, values
  // included. That is why the children go first.
  if (!writer.HasSubKeys(path)) {
    LONG r = writer.DeleteTree(path);
    if (rc == ERROR_SUCCESS) rc = r;
  }
  return rc;
}

}  // namespace

// Stored upper-cased to match the lookup in Parser::Replace, so %Module% and %MODULE% are the
// same; adding a name again overwrites its value.
void Registrar::AddReplacement(const std::wstring& name, const std::wstring& value) {
  replacements_[Upper(name)] = value;
}

void Registrar::ClearReplacements() { replacements_.clear(); }

HRESULT Registrar::StringRegister(const std::wstring& script) { return Apply(script, true); }
HRESULT Registrar::StringUnregister(const std::wstring& script) { return Apply(script, false); }

HRESULT Registrar::Apply(const std::wstring& script, bool doRegister) {
  lastError_.clear();
  std::vector<Root> roots;
  try {
    roots = Parser(Tokenize(script), replacements_).Script();
  } catch (const ScriptError& e) {
    lastError_ = L"line " + std::to_wstring(e.line) + L": " + e.what;
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    lastError_ = L"out of memory";
    return E_OUTOFMEMORY;
  }
  LONG rc = ERROR_SUCCESS;
  for (const Root& root : roots) {
    ClassesWriter writer(root.hive);
    for (const Key& key : root.keys) {
      // Later keys and roots are still tried after a failure; `rc` keeps the first error.
      LONG r = doRegister ? RegisterKey(writer, L"", key) : UnregisterKey(writer, L"", key);
      if (rc == ERROR_SUCCESS) rc = r;
    }
    // Called explicitly because closing the keys writes the file, and the destructor would drop
    // that error.
    LONG written = writer.Finish();
    if (rc == ERROR_SUCCESS) rc = written;
  }
  if (rc != ERROR_SUCCESS) {
    lastError_ = L"the registry refused a change (error " + std::to_wstring(rc) + L")";
    return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

}  // namespace sb::com
