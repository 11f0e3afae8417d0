// The reader of dialog templates and menus (format in framework/templates.h).
#include "framework/templates.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "base/text.h"

namespace sb::ui {

namespace {

// The quoted mark decides what a token may stand for: "5" in quotes is a text and never a number,
// and a bare word is never taken as a text.
struct Token {
  std::string text;
  bool quoted = false;
};

// The number counts from 1 over all lines of the source, blank and comment lines included, so that
// messages point at the place an editor shows.
struct Line {
  int number = 0;
  std::vector<Token> tokens;
};

// Splits into lines of tokens; refused for an unterminated text or a bad
// escape.
sb::Status Tokenize(std::string_view text, std::vector<Line>& lines) {
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    ++number;
    Line line{number, {}};
    size_t i = 0;
    while (i < raw.size()) {
      char c = raw[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        Token t{{}, true};
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          char d = raw[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d == '\\') {
            if (i >= raw.size()) break;
            char e = raw[i++];
            switch (e) {
              case 'n': t.text += '\n'; break;
              case 't': t.text += '\t'; break;
              case 'r': t.text += '\r'; break;
              case '"': t.text += '"'; break;
              case '\\': t.text += '\\'; break;
              default:
                return sb::Status::Error(L"line " + std::to_wstring(number) + L": unknown escape \\" +
                                         std::wstring(1, e));
            }
          } else {
            t.text += d;
          }
        }
        if (!closed) return sb::Status::Error(L"line " + std::to_wstring(number) + L": text without its closing quote");
        line.tokens.push_back(std::move(t));
      } else {
        size_t start = i;
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' && raw[i] != '#' && raw[i] != '"')
          ++i;
        line.tokens.push_back({std::string(raw.substr(start, i - start)), false});
      }
    }
    if (!line.tokens.empty()) lines.push_back(std::move(line));
    pos = end + 1;
  }
  return sb::Status::Ok();
}

// The statements' readers; the first refusal is kept as the reason.
class Parser {
 public:
  bool Refuse(std::wstring message) {
    message_ = std::move(message);
    return false;
  }
  bool Fail(const Line& line, const std::wstring& message) {
    return Refuse(L"line " + std::to_wstring(line.number) + L": " + message);
  }
  sb::Status Refusal() const { return sb::Status::Error(message_); }
  bool Word(const Line& line, size_t i, std::string& out) {
    if (i >= line.tokens.size() || line.tokens[i].quoted) return Fail(line, L"a word is missing");
    out = line.tokens[i].text;
    return true;
  }
  bool Text(const Line& line, size_t i, std::wstring& out) {
    if (i >= line.tokens.size() || !line.tokens[i].quoted) return Fail(line, L"a text in quotes is missing");
    out = sb::FromUtf8(line.tokens[i].text);
    return true;
  }
  bool Number(const Line& line, size_t i, int low, int high, int& out) {
    if (i >= line.tokens.size() || line.tokens[i].quoted) return Fail(line, L"a number is missing");
    const std::string& t = line.tokens[i].text;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec != std::errc() || end != t.data() + t.size() || out < low || out > high)
      return Fail(line, L"\"" + sb::FromUtf8(t) + L"\" is no number from " + std::to_wstring(low) + L" to " +
                            std::to_wstring(high));
    return true;
  }
  // Splits the text into statements and checks its first one, "KEYWORD 1".
  bool Open(std::string_view text, const char* keyword, std::vector<Line>& lines) {
    if (sb::Status s = Tokenize(text, lines); !s) return Refuse(s.message());
    if (lines.empty()) return Refuse(L"the template is empty");
    const Line& first = lines.front();
    int version = 0;
    if (first.tokens[0].quoted || first.tokens[0].text != keyword || first.tokens.size() != 2 ||
        !Number(first, 1, 1, 1, version))
      return Fail(first, L"the first statement must be \"" + sb::FromUtf8(keyword) + L" 1\"");
    return true;
  }
  bool Arity(const Line& line, size_t count) {
    if (line.tokens.size() != count) return Fail(line, L"wrong number of values");
    return true;
  }

 private:
  std::wstring message_;
};

// The spellings the format accepts. A kind or flag that is not listed is an error rather than
// ignored, so a typing mistake in a template shows up when it is loaded.
const std::set<std::string> kKinds = {"static", "button", "defbutton", "check", "radio", "edit", "listview",
                                      "tab", "spin", "menubutton", "hyperlink", "groupbox"};
const std::set<std::string> kFlags = {"group", "number", "report", "showselalways", "disabled",
                                      "hidden", "multiline", "readonly", "right", "center",
                                      "centerimage", "notify", "ownerdraw"};

}  // namespace

bool DialogControl::HasFlag(std::wstring_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Returns a pointer into controls, valid only while the template lives and that list is unchanged.
// The id 0 may be used by several controls, and the first is found.
const DialogControl* DialogTemplate::Find(WORD id) const {
  for (const DialogControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {

std::optional<DialogTemplate> ReadDialog(std::string_view text, Parser& p) {
  std::vector<Line> lines;
  if (!p.Open(text, "sbdialog", lines)) return std::nullopt;
  DialogTemplate dlg;
  bool sized = false;
  std::set<int> ids;
  for (size_t n = 1; n < lines.size(); ++n) {
    const Line& line = lines[n];
    std::string keyword;
    if (!p.Word(line, 0, keyword)) return std::nullopt;
    if (keyword == "caption") {
      if (!p.Arity(line, 2) || !p.Text(line, 1, dlg.caption)) return std::nullopt;
    } else if (keyword == "size") {
      if (!p.Arity(line, 3) || !p.Number(line, 1, 1, 32767, dlg.cx) || !p.Number(line, 2, 1, 32767, dlg.cy))
        return std::nullopt;
      sized = true;
    } else if (keyword == "style") {
      std::string style;
      if (!p.Arity(line, 2) || !p.Word(line, 1, style)) return std::nullopt;
      if (style != "popup" && style != "child") {
        p.Fail(line, L"style must be popup or child");
        return std::nullopt;
      }
      dlg.child = style == "child";
    } else if (keyword == "font") {
      if (!p.Arity(line, 3) || !p.Number(line, 1, 1, 72, dlg.fontSize) || !p.Text(line, 2, dlg.fontFace))
        return std::nullopt;
    } else if (keyword == "control") {
      DialogControl c;
      int id = 0;
      std::string kind;
      if (line.tokens.size() < 8 || !p.Number(line, 1, 0, 65535, id) || !p.Word(line, 2, kind) ||
          !p.Text(line, 3, c.text) || !p.Number(line, 4, 0, 32767, c.x) || !p.Number(line, 5, 0, 32767, c.y) ||
          !p.Number(line, 6, 0, 32767, c.cx) || !p.Number(line, 7, 0, 32767, c.cy)) {
        if (line.tokens.size() < 8) p.Fail(line, L"a control needs id, kind, text, x, y, width and height");
        return std::nullopt;
      }
      if (!kKinds.count(kind)) {
        p.Fail(line, L"unknown control kind \"" + sb::FromUtf8(kind) + L"\"");
        return std::nullopt;
      }
      if (id != 0 && !ids.insert(id).second) {
        p.Fail(line, L"control " + std::to_wstring(id) + L" is defined twice");
        return std::nullopt;
      }
      c.id = static_cast<WORD>(id);
      c.kind = sb::FromUtf8(kind);
      for (size_t i = 8; i < line.tokens.size(); ++i) {
        std::string flag;
        if (!p.Word(line, i, flag)) return std::nullopt;
        if (!kFlags.count(flag)) {
          p.Fail(line, L"unknown flag \"" + sb::FromUtf8(flag) + L"\"");
          return std::nullopt;
        }
        c.flags.push_back(sb::FromUtf8(flag));
      }
      dlg.controls.push_back(std::move(c));
    } else {
      p.Fail(line, L"unknown statement \"" + sb::FromUtf8(keyword) + L"\"");
      return std::nullopt;
    }
  }
  if (!sized) {
    p.Refuse(L"the template has no size");
    return std::nullopt;
  }
  return dlg;
}

std::optional<MenuTemplate> ReadMenu(std::string_view text, Parser& p) {
  std::vector<Line> lines;
  if (!p.Open(text, "sbmenu", lines)) return std::nullopt;
  MenuTemplate menu;
  std::vector<MenuEntry*> open;  // the popups being filled, innermost last
  for (size_t n = 1; n < lines.size(); ++n) {
    const Line& line = lines[n];
    std::string keyword;
    if (!p.Word(line, 0, keyword)) return std::nullopt;
    if (keyword == "popup") {
      MenuEntry popup;
      popup.kind = MenuEntry::Kind::Popup;
      if (!p.Arity(line, 2) || !p.Text(line, 1, popup.text)) return std::nullopt;
      auto& list = open.empty() ? menu.popups : open.back()->entries;
      list.push_back(std::move(popup));
      open.push_back(&list.back());
    } else if (keyword == "end") {
      if (!p.Arity(line, 1)) return std::nullopt;
      if (open.empty()) {
        p.Fail(line, L"\"end\" without a popup");
        return std::nullopt;
      }
      open.pop_back();
    } else if (keyword == "item" || keyword == "separator") {
      if (open.empty()) {
        p.Fail(line, L"menu entries belong in a popup");
        return std::nullopt;
      }
      MenuEntry entry;
      if (keyword == "separator") {
        if (!p.Arity(line, 1)) return std::nullopt;
        entry.kind = MenuEntry::Kind::Separator;
      } else {
        int id = 0;
        if (line.tokens.size() < 3 || !p.Number(line, 1, 1, 65535, id) || !p.Text(line, 2, entry.text)) {
          if (line.tokens.size() < 3) p.Fail(line, L"an item needs an id and a text");
          return std::nullopt;
        }
        entry.id = static_cast<WORD>(id);
        for (size_t i = 3; i < line.tokens.size(); ++i) {
          std::string flag;
          if (!p.Word(line, i, flag)) return std::nullopt;
          if (flag == "checked") {
            entry.checked = true;
          } else if (flag == "grayed") {
            entry.grayed = true;
          } else {
            p.Fail(line, L"unknown flag \"" + sb::FromUtf8(flag) + L"\"");
            return std::nullopt;
          }
        }
      }
      open.back()->entries.push_back(std::move(entry));
    } else {
      p.Fail(line, L"unknown statement \"" + sb::FromUtf8(keyword) + L"\"");
      return std::nullopt;
    }
  }
  if (!open.empty()) {
    p.Refuse(L"a popup is not closed with \"end\"");
    return std::nullopt;
  }
  return menu;
}

sb::Result<std::string_view> ResourceText(HINSTANCE module, LPCWSTR name, LPCWSTR type, const wchar_t* what) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found)
    return sb::Status::Error(
        std::wstring(L"no ") + what + L" " +
        (IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name)));
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string_view(bytes ? bytes : "", bytes ? SizeofResource(module, found) : 0);
}

}  // namespace

sb::Result<DialogTemplate> ParseDialogTemplate(std::string_view text) {
  Parser p;
  std::optional<DialogTemplate> dlg = ReadDialog(text, p);
  if (!dlg) return p.Refusal();
  return std::move(*dlg);
}

sb::Result<MenuTemplate> ParseMenuTemplate(std::string_view text) {
  Parser p;
  std::optional<MenuTemplate> menu = ReadMenu(text, p);
  if (!menu) return p.Refusal();
  return std::move(*menu);
}

sb::Result<DialogTemplate> LoadDialogTemplate(HINSTANCE module, LPCWSTR name) {
  auto text = ResourceText(module, name, RT_DIALOG, L"dialog");
  if (!text) return text.status();
  return ParseDialogTemplate(*text);
}

sb::Result<MenuTemplate> LoadMenuTemplate(HINSTANCE module, LPCWSTR name) {
  auto text = ResourceText(module, name, RT_MENU, L"menu");
  if (!text) return text.status();
  return ParseMenuTemplate(*text);
}

}  // namespace sb::ui
