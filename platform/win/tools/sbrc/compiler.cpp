#include "compiler.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "base/file_names.h"
#include "base/text.h"
#include "win/resource_format.h"

namespace sb::win::rc {
namespace fs = std::filesystem;
namespace resfmt = sb::win::resfmt;
namespace {

// ---- tokens ----------------------------------------------------------------

struct Token {
  enum Kind { kWord, kNumber, kString } kind;
  std::string text;  // word or decoded UTF-8 string
  // Meaningful only for kNumber; a number token also keeps its spelling in text.
  std::uint64_t number = 0;
};

// Carries the script line separately, so that Run can put "file:line:" before the message.
struct CompileError : std::runtime_error {
  int line;
  CompileError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // A single wchar_t can hold a full code point because it is 4 bytes here, so no surrogate pair
  // is needed.
  std::wstring w(1, static_cast<wchar_t>(cp));
  out += sb::ToUtf8(w);
}

std::vector<Token> Tokenize(const std::string& line, int number) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          text += d;
          continue;
        }
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case 'n': text += '\n'; break;
          case 't': text += '\t'; break;
          case 'r': text += '\r'; break;
          case '0': text += '\0'; break;
          case '\\': text += '\\'; break;
          case '"': text += '"'; break;
          case 'x':
          case 'u':
          case 'U': {
            size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            if (i + digits > line.size())
              throw CompileError(number,
                                 "escape \\" + std::string(1, e) + " needs " + std::to_string(digits) + " hex digits");
            std::uint32_t value = 0;
            for (size_t k = 0; k < digits; ++k) {
              char h = line[i + k];
              if (!std::isxdigit(static_cast<unsigned char>(h))) throw CompileError(number, "bad hex digit in escape");
              value = value * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(h))
                                                                  ? h - '0'
                                                                  : (std::tolower(h) - 'a' + 10));
            }
            i += digits;
            if (e == 'x') text += static_cast<char>(value);
            else AppendUtf8(text, value);
            break;
          }
          default:
            throw CompileError(number, std::string("unknown escape \\") + e);
        }
      }
      if (!closed) throw CompileError(number, "text without its closing quote");
      tokens.push_back({Token::kString, text});
    } else {
      size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
             line[i] != '"' && line[i] != '#')
        ++i;
      std::string word = line.substr(start, i - start);
      Token t{Token::kWord, word};
      if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        try {
          size_t used = 0;
          t.number = std::stoull(word, &used, 0);
          if (used != word.size()) throw std::invalid_argument(word);
          t.kind = Token::kNumber;
        } catch (const std::exception&) {
          throw CompileError(number, "not a number: " + word);
        }
      }
      tokens.push_back(t);
    }
  }
  return tokens;
}

// ---- resources ---------------------------------------------------------------

struct Id {
  // Separates the number 5 from the name "5"; the two are different ids.
  bool is_int = true;
  std::uint32_t value = 0;
  std::string name;  // upper-cased
  // A strict order over all three fields. Add also relies on it for equality: two ids are equal
  // when neither is less.
  bool operator<(const Id& o) const { return std::tie(is_int, value, name) < std::tie(o.is_int, o.value, o.name); }
};

struct Resource {
  Id type;
  Id name;
  // The language in force when the resource was defined, not the last one in the script.
  std::uint16_t language;
  std::vector<unsigned char> data;
};

// Keys are upper case because IdOf converts the word before the lookup, which lets a script write
// rt_rcdata.
const std::map<std::string, std::uint32_t> kTypeNames = {
    {"RT_CURSOR", 1},  {"RT_BITMAP", 2},       {"RT_ICON", 3},   {"RT_MENU", 4},         {"RT_DIALOG", 5},
    {"RT_STRING", 6},  {"RT_FONTDIR", 7},      {"RT_FONT", 8},   {"RT_ACCELERATOR", 9},  {"RT_RCDATA", 10},
    {"RT_MESSAGETABLE", 11}, {"RT_GROUP_CURSOR", 12}, {"RT_GROUP_ICON", 14}, {"RT_VERSION", 16},
    {"RT_DLGINCLUDE", 17}, {"RT_HTML", 23}, {"RT_MANIFEST", 24}};

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so bytes above 0x7F must go through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Id IdOf(const Token& t, int line, bool is_type) {
  Id id;
  if (t.kind == Token::kNumber) {
    if (t.number == 0 || t.number > 0xFFFF) throw CompileError(line, "an id must be 1 to 65535");
    id.value = static_cast<std::uint32_t>(t.number);
    return id;
  }
  if (is_type && t.kind == Token::kWord) {
    auto it = kTypeNames.find(Upper(t.text));
    if (it == kTypeNames.end())
      throw CompileError(line, "unknown resource type " + t.text + " (quote a custom type name)");
    id.value = it->second;
    return id;
  }
  if (t.text.empty()) throw CompileError(line, "an empty name");
  id.is_int = false;
  id.name = Upper(t.text);
  return id;
}

// Writes the low byte first, whatever the host: 0x0409 becomes 09 04.
void PutU16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Overwrites bytes already present, so the vector must reach at least at + 2. Used for a length
// known only at the end.
void SetU16(std::vector<unsigned char>& out, size_t at, std::uint16_t v) {
  out[at] = static_cast<unsigned char>(v);
  out[at + 1] = static_cast<unsigned char>(v >> 8);
}
// A WCHAR of this platform is a wchar_t: 4 bytes.
void PutWchars(std::vector<unsigned char>& out, const std::wstring& text, bool terminate) {
  for (wchar_t c : text) PutU32(out, static_cast<std::uint32_t>(c));
  if (terminate) PutU32(out, 0);
}
// Pads relative to the start of this vector. A block built separately stays aligned only if it is
// later placed at a multiple of the same size.
void Align(std::vector<unsigned char>& out, size_t to) {
  while (out.size() % to) out.push_back(0);
}

// One VS_VERSIONINFO node: WORD length, value length, type, pad; key; value; children.
std::vector<unsigned char> VersionNode(const std::wstring& key, std::uint16_t type,
                                       const std::vector<unsigned char>& value, std::uint16_t value_length,
                                       const std::vector<std::vector<unsigned char>>& children, int line) {
  std::vector<unsigned char> node;
  PutU16(node, 0);
  PutU16(node, value_length);
  PutU16(node, type);
  PutU16(node, 0);
  PutWchars(node, key, true);
  Align(node, 4);
  node.insert(node.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Align(node, 4);
    node.insert(node.end(), child.begin(), child.end());
  }
  if (node.size() > 0xFFFF) throw CompileError(line, "the version block is larger than 64 KiB");
  SetU16(node, 0, static_cast<std::uint16_t>(node.size()));
  return node;
}

class Compiler {
 public:
  explicit Compiler(fs::path script) : script_(std::move(script)) {}

  sb::Result<Compiled> Run() {
    std::ifstream in(script_, std::ios::binary);
    if (!in) return sb::Result<Compiled>::Error(sb::WideFromPath(script_) + L": cannot read the script");
    std::string line;
    int number = 0;
    try {
      while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        Statement(Tokenize(line, number), number);
      }
      if (section_ != kNone)
        throw CompileError(number, "missing \"end\" of the block begun on line " + std::to_string(section_line_));
      FinishStrings();
      Compiled compiled{Table(number), {script_}};
      compiled.inputs.insert(compiled.inputs.end(), inputs_.begin(), inputs_.end());
      return compiled;
    } catch (const CompileError& e) {
      return sb::Result<Compiled>::Error(sb::WideFromPath(script_) + L":" + std::to_wstring(e.line) + L": " +
                                         sb::FromUtf8(e.what()));
    }
  }

 private:
  enum Section { kNone, kStrings, kVersion };

  void Statement(const std::vector<Token>& t, int line) {
    if (t.empty()) return;
    // Stays empty for a number or quoted text, so a quoted "end" does not close a block.
    const std::string head = t[0].kind == Token::kWord ? t[0].text : "";
    // Tested before the block handlers, which would reject "end" as a malformed line.
    if (head == "end") {
      Expect(t, 1, line);
      if (section_ == kNone) throw CompileError(line, "\"end\" without a block");
      // Only a version block is completed here. String tables stay open for more entries from
      // later blocks.
      if (section_ == kVersion) FinishVersion(line);
      section_ = kNone;
      return;
    }
    if (section_ == kStrings) return StringLine(t, line);
    if (section_ == kVersion) return VersionLine(t, line);
    if (head == "language") {
      Expect(t, 2, line);
      // Applies to the statements that follow. It cannot change inside a block, because block
      // lines are dispatched above.
      language_ = Number16(t[1], line);
    } else if (head == "stringtable") {
      Expect(t, 1, line);
      Begin(kStrings, line);
    } else if (head == "version") {
      Expect(t, 1, line);
      if (version_done_) throw CompileError(line, "a second version block");
      Begin(kVersion, line);
      version_ = VersionData{};
    } else if (head == "blob") {
      Expect(t, 4, line);
      Id type = IdOf(t[1], line, true);
      Id name = IdOf(t[2], line, false);
      Add(type, name, ReadInput(t[3], line), line);
    } else if (head == "text") {
      Expect(t, 4, line);
      if (t[3].kind != Token::kString) throw CompileError(line, "text needs a quoted text");
      Id type = IdOf(t[1], line, true);
      Id name = IdOf(t[2], line, false);
      // Stored as the decoded bytes with no terminating zero; the resource size gives the length.
      Add(type, name, std::vector<unsigned char>(t[3].text.begin(), t[3].text.end()), line);
    } else if (head == "cursor") {
      Expect(t, 3, line);
      Id name = IdOf(t[1], line, false);
      Cursor(name, ReadInput(t[2], line), line);
    } else {
      throw CompileError(line, "unknown statement \"" + t[0].text + "\"");
    }
  }

  // The count includes the keyword, so blob passes 4 and the message speaks of 3 arguments.
  static void Expect(const std::vector<Token>& t, size_t count, int line) {
    if (t.size() != count)
      throw CompileError(line, "\"" + t[0].text + "\" takes " + std::to_string(count - 1) + " argument(s)");
  }

  static std::uint16_t Number16(const Token& t, int line) {
    if (t.kind != Token::kNumber || t.number > 0xFFFF) throw CompileError(line, "expected a number up to 0xFFFF");
    return static_cast<std::uint16_t>(t.number);
  }

  void Begin(Section s, int line) {
    section_ = s;
    section_line_ = line;
  }

  // A resource is identified by type, name and current language together; the same name may appear
  // again under another language.
  void Add(Id type, Id name, std::vector<unsigned char> data, int line) {
    for (const auto& r : resources_)
      if (!(r.type < type) && !(type < r.type) && !(r.name < name) && !(name < r.name) && r.language == language_)
        throw CompileError(line, "a second resource of that type, name and language");
    resources_.push_back({type, name, language_, std::move(data)});
  }

  std::vector<unsigned char> ReadInput(const Token& t, int line) {
    if (t.kind != Token::kString) throw CompileError(line, "a file name must be quoted");
    // Relative names start from the script's folder, so the result does not depend on the current
    // directory.
    fs::path file = fs::path(t.text).is_absolute() ? fs::path(t.text) : script_.parent_path() / t.text;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CompileError(line, "cannot read " + file.string());
    inputs_.push_back(file);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // ---- strings ----
  void StringLine(const std::vector<Token>& t, int line) {
    if (t.size() != 2 || t[0].kind != Token::kNumber || t[1].kind != Token::kString)
      throw CompileError(line, "a string table line is: number \"text\"");
    if (t[0].number > 0xFFFF) throw CompileError(line, "a string id must be 0 to 65535");
    auto id = static_cast<std::uint16_t>(t[0].number);
    // The language is part of the key, so each language can define the same string id.
    auto key = std::make_pair(language_, id);
    if (strings_.count(key)) throw CompileError(line, "string " + std::to_string(id) + " is defined twice");
    std::wstring text = sb::FromUtf8(t[1].text);
    if (text.size() > 0xFFFF) throw CompileError(line, "a string longer than 65535 characters");
    strings_[key] = text;
  }

  // Windows' layout: block (id / 16) + 1 holds 16 counted strings.
  void FinishStrings() {
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::vector<std::wstring>> blocks;
    for (const auto& [key, text] : strings_) {
      // String 37 goes to block 37 / 16 + 1 = 3, slot 37 % 16 = 5.
      auto& block = blocks[{key.first, key.second / 16u + 1}];
      // Slots without a string stay empty and are written with length 0, because a reader finds a
      // slot by stepping over those before it. Later calls for the same block change nothing.
      block.resize(16);
      block[key.second % 16] = text;
    }
    for (const auto& [key, block] : blocks) {
      std::vector<unsigned char> data;
      for (const auto& text : block) {
        // The count is in characters and takes 4 bytes, one WCHAR of this platform. No terminator
        // follows the text.
        PutU32(data, static_cast<std::uint32_t>(text.size()));
        PutWchars(data, text, false);
      }
      // Type 6 is RT_STRING. The language comes from the key, since language_ may have changed
      // after the strings were read.
      resources_.push_back({Id{true, 6, {}}, Id{true, key.second, {}}, key.first, std::move(data)});
    }
  }

  // ---- version ----
  struct VersionData {
    std::uint16_t file[4] = {0, 0, 0, 0};
    std::uint16_t product[4] = {0, 0, 0, 0};
    // Lets an explicit product version of zeros be told from none at all.
    bool product_given = false;
    std::uint32_t file_type = 2;  // VFT_DLL
    std::vector<std::pair<std::wstring, std::wstring>> values;
    std::uint16_t tr_language = 0x0409;
    std::uint16_t tr_codepage = 1200;
  };

  static void Quad(const std::vector<Token>& t, std::uint16_t out[4], int line) {
    // "1,2,3,4" arrives as four numbers; "1.2.3.4" as one word.
    std::vector<std::uint64_t> numbers;
    // Starts at 1 to pass over the keyword. Numbers and dotted parts collect in one list, and only
    // the total is checked.
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].kind == Token::kNumber) {
        numbers.push_back(t[i].number);
        continue;
      }
      std::stringstream parts(t[i].text);
      std::string part;
      while (std::getline(parts, part, '.')) {
        // Digits only: stoull by itself would also accept a sign or leading blanks.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
          throw CompileError(line, "a version is four numbers: 1,0,0,3");
        numbers.push_back(std::stoull(part));
      }
    }
    if (numbers.size() != 4) throw CompileError(line, "a version is four numbers: 1,0,0,3");
    for (int i = 0; i < 4; ++i) {
      if (numbers[i] > 0xFFFF) throw CompileError(line, "a version number above 65535");
      out[i] = static_cast<std::uint16_t>(numbers[i]);
    }
  }

  void VersionLine(const std::vector<Token>& t, int line) {
    const std::string key = t[0].kind == Token::kWord ? t[0].text : "";
    if (key == "fileversion") {
      Quad(t, version_.file, line);
    } else if (key == "productversion") {
      Quad(t, version_.product, line);
      version_.product_given = true;
    } else if (key == "filetype") {
      Expect(t, 2, line);
      if (t[1].text == "app") version_.file_type = 1;
      else if (t[1].text == "dll") version_.file_type = 2;
      else throw CompileError(line, "filetype is app or dll");
    } else if (key == "value") {
      if (t.size() != 3 || t[1].kind != Token::kString || t[2].kind != Token::kString)
        throw CompileError(line, "a version value line is: value \"Key\" \"Text\"");
      // Entries keep script order and are written in that order.
      version_.values.emplace_back(sb::FromUtf8(t[1].text), sb::FromUtf8(t[2].text));
    } else if (key == "translation") {
      Expect(t, 3, line);
      version_.tr_language = Number16(t[1], line);
      version_.tr_codepage = Number16(t[2], line);
    } else {
      throw CompileError(line, "unknown version line \"" + t[0].text + "\"");
    }
  }

  static std::wstring Dotted(const std::uint16_t v[4]) {
    return std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]) + L"." + std::to_wstring(v[2]) + L"." +
           std::to_wstring(v[3]);
  }

  void FinishVersion(int line) {
    VersionData& v = version_;
    if (!v.product_given) std::copy(std::begin(v.file), std::end(v.file), v.product);
    auto has = [&](const wchar_t* k) {
      for (auto& [key, text] : v.values)
        if (sb::EqualsNoCase(key, k)) return true;
      return false;
    };
    if (!has(L"FileVersion")) v.values.emplace_back(L"FileVersion", Dotted(v.file));
    if (!has(L"ProductVersion")) v.values.emplace_back(L"ProductVersion", Dotted(v.product));

    std::vector<unsigned char> fixed;
    for (std::uint32_t d :
         {0xFEEF04BDu, 0x00010000u, (std::uint32_t(v.file[0]) << 16) | v.file[1],
          (std::uint32_t(v.file[2]) << 16) | v.file[3], (std::uint32_t(v.product[0]) << 16) | v.product[1],
          (std::uint32_t(v.product[2]) << 16) | v.product[3], 0x3Fu, 0u, 0x00040004u, v.file_type, 0u, 0u, 0u})
      PutU32(fixed, d);

    std::vector<std::vector<unsigned char>> strings;
    for (const auto& [key, text] : v.values) {
      std::vector<unsigned char> value;
      PutWchars(value, text, true);
      strings.push_back(VersionNode(key, 1, value, static_cast<std::uint16_t>(text.size() + 1), {}, line));
    }
    wchar_t table_key[9];
    std::swprintf(table_key, 9, L"%04X%04X", v.tr_language, v.tr_codepage);
    auto table = VersionNode(table_key, 1, {}, 0, strings, line);
    auto string_info = VersionNode(L"StringFileInfo", 1, {}, 0, {table}, line);
    std::vector<unsigned char> pair;
    PutU16(pair, v.tr_language);
    PutU16(pair, v.tr_codepage);
    auto translation = VersionNode(L"Translation", 0, pair, 4, {}, line);
    auto var_info = VersionNode(L"VarFileInfo", 1, {}, 0, {translation}, line);
    auto root = VersionNode(L"VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()),
                            {string_info, var_info}, line);
    Add(Id{true, 16, {}}, Id{true, 1, {}}, std::move(root), line);
    version_done_ = true;
  }

  // ---- cursors: a .cur file split as the Windows resource compiler does ----
  void Cursor(Id name, const std::vector<unsigned char>& file, int line) {
    auto u16 = [&](size_t at) -> std::uint16_t {
      if (at + 2 > file.size()) throw CompileError(line, "the cursor file is cut short");
      return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
    };
    auto u32 = [&](size_t at) -> std::uint32_t { return u16(at) | (std::uint32_t(u16(at + 2)) << 16); };
    if (u16(0) != 0 || u16(2) != 2) throw CompileError(line, "not a cursor (.cur) file");
    const std::uint16_t count = u16(4);
    if (count == 0) throw CompileError(line, "a cursor file without images");
    std::vector<unsigned char> group;
    PutU16(group, 0);
    PutU16(group, 2);
    PutU16(group, count);
    for (std::uint16_t i = 0; i < count; ++i) {
      const size_t entry = 6 + 16u * i;
      const std::uint16_t width = file.at(entry) ? file[entry] : 256;
      const std::uint16_t height = file.at(entry + 1) ? file[entry + 1] : 256;
      const std::uint16_t hot_x = u16(entry + 4), hot_y = u16(entry + 6);
      const std::uint32_t size = u32(entry + 8), offset = u32(entry + 12);
      if (offset > file.size() || size > file.size() - offset)
        throw CompileError(line, "a cursor image lies outside the file");
      std::vector<unsigned char> image;
      PutU16(image, hot_x);
      PutU16(image, hot_y);
      image.insert(image.end(), file.begin() + offset, file.begin() + offset + size);
      std::uint16_t planes = 1, bits = 1;
      if (size >= 16 && u32(offset) == 40) {  // a BITMAPINFOHEADER
        planes = u16(offset + 12);
        bits = u16(offset + 14);
      }
      const std::uint16_t image_id = ++cursor_images_;
      Add(Id{true, 1, {}}, Id{true, image_id, {}}, std::move(image), line);
      PutU16(group, width);
      PutU16(group, static_cast<std::uint16_t>(height * 2));  // colour and mask halves
      PutU16(group, planes);
      PutU16(group, bits);
      PutU32(group, size + 4);
      PutU16(group, image_id);
    }
    Add(Id{true, 12, {}}, name, std::move(group), line);
  }

  // ---- the table ----
  std::vector<unsigned char> Table(int line) {
    std::vector<unsigned char> out(resfmt::kHeaderSize + resources_.size() * resfmt::kEntrySize, 0);
    std::memcpy(out.data(), resfmt::kMagic, 4);
    // Filled in separately and copied at the end, since pointers into out would break whenever it
    // grows.
    std::vector<resfmt::Entry> entries(resources_.size());
    auto name_ref = [&](const Id& id) -> std::uint32_t {
      if (id.is_int) return id.value;
      const auto at = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), id.name.begin(), id.name.end());
      out.push_back(0);
      // An integer id is stored as itself; a name becomes kNameBase plus the offset of its
      // zero-terminated text, which is how a reader tells them apart.
      return resfmt::kNameBase + at;
    };
    for (size_t i = 0; i < resources_.size(); ++i) {
      entries[i].type = name_ref(resources_[i].type);
      entries[i].name = name_ref(resources_[i].name);
      entries[i].language = resources_[i].language;
    }
    for (size_t i = 0; i < resources_.size(); ++i) {
      // Offsets are multiples of 8 from the table's start, so data is aligned in memory only if
      // the table itself is.
      Align(out, 8);
      entries[i].offset = static_cast<std::uint32_t>(out.size());
      entries[i].size = static_cast<std::uint32_t>(resources_[i].data.size());
      out.insert(out.end(), resources_[i].data.begin(), resources_[i].data.end());
    }
    Align(out, 8);
    // The casts to 32 bits above come earlier, but the buffer only grows, so checking the final
    // size covers every offset and size stored.
    if (out.size() > 0xFFFFFFF0u) throw CompileError(line, "the resources exceed 4 GiB");
    const auto total = static_cast<std::uint32_t>(out.size());
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(out.data() + 4, &resfmt::kVersion, 4);
    std::memcpy(out.data() + 8, &total, 4);
    std::memcpy(out.data() + 12, &count, 4);
    for (size_t i = 0; i < entries.size(); ++i)
      std::memcpy(out.data() + resfmt::kHeaderSize + i * resfmt::kEntrySize, &entries[i], resfmt::kEntrySize);
    return out;
  }

  fs::path script_;
  std::vector<fs::path> inputs_;
  Section section_ = kNone;
  int section_line_ = 0;
  std::uint16_t language_ = 0x0409;
  // Keyed by language, then id. It collects all string tables of the script until FinishStrings.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::wstring> strings_;
  VersionData version_;
  bool version_done_ = false;
  // Last image number given out; it is raised before use.
  std::uint16_t cursor_images_ = 0;
  std::vector<Resource> resources_;
};

}  // namespace

sb::Result<Compiled> Compile(const fs::path& script) { return Compiler(script).Run(); }

std::string EmitSource(const std::vector<unsigned char>& table, const std::string& origin) {
  std::string out;
  out += "// Generated by sbrc from " + origin + "; edit the script, not this file.\n";
  out += "extern \"C\" {\n";
  // A const object at namespace scope is local to its file by default. Declaring it extern first
  // gives it external linkage, so it can be found from outside.
  out += "__attribute__((visibility(\"default\"))) extern const unsigned char SbResourceData[];\n";
  // The 16-byte alignment carries the table's internal 8-byte alignment over to real addresses.
  out += "alignas(16) const unsigned char SbResourceData[" + std::to_string(table.size()) + "] = {";
  // Each item is 6 characters, such as " 0x0f,", so with its terminator it fits in 8.
  char hex[8];
  for (size_t i = 0; i < table.size(); ++i) {
    if (i % 16 == 0) out += "\n ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", table[i]);
    out += hex;
  }
  out += "\n};\n}\n";
  return out;
}

}  // namespace sb::win::rc
