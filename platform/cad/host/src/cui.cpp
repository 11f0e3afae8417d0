/*
 * Parses a menu XML document with libxml2 into a MenuGroup of pull-down menus and toolbars, and
 * provides the lookups on the result. ReadCuiFile loads the bytes and checks their size;
 * ReadCuiText then checks the root and walks its children, handing the entries of each menu or
 * toolbar to a recursive item reader. Parsing is strict: the first unexpected element or missing
 * required attribute ends it with an error, and no partial group is returned. Text becomes wide
 * strings on the way in, and the lookups compare it without regard to case.
 */
#include "cad/host/cui.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "base/text.h"

namespace sb::cad::host {
namespace {

// Lets unique_ptr free the parsed tree on each return path of ReadCuiText. The nodes belong to
// that tree, so no xmlNode pointer may outlive it.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool Is(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// Keeps an absent attribute (nullopt) apart from an empty one (an empty string); callers that need
// real text test for both.
std::optional<std::wstring> Attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (!v) return std::nullopt;
  std::wstring w = sb::FromUtf8(reinterpret_cast<const char*>(v));
  // xmlGetProp returns a copy that the caller has to free.
  xmlFree(v);
  return w;
}

std::wstring Where(const xmlNode* n) { return L"line " + std::to_wstring(xmlGetLineNo(n)) + L": "; }

std::wstring ElementName(const xmlNode* n) {
  return L"<" + sb::FromUtf8(reinterpret_cast<const char*>(n->name)) + L">";
}

// Reads <item>, <separator> and <submenu> children.
sb::Status ReadItems(const xmlNode* parent, std::vector<MenuItem>& out, bool buttons) {
  for (const xmlNode* n = parent->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    MenuItem item;
    // With buttons set, only <button> is accepted; separators, items and submenus then fall
    // through to the error below.
    if (!buttons && Is(n, "separator")) {
      item.separator = true;
    } else if ((!buttons && Is(n, "item")) || (buttons && Is(n, "button")) ||
               (!buttons && Is(n, "submenu"))) {
      auto label = Attr(n, "label");
      if (!label || label->empty()) return sb::Status::Error(Where(n) + ElementName(n) + L" needs a label");
      item.label = *label;
      item.help = Attr(n, "help").value_or(L"");
      if (Is(n, "submenu")) {
        // Submenus nest by recursion. A failure inside passes straight up, and the half-filled
        // item is dropped with it.
        if (auto s = ReadItems(n, item.children, false); !s) return s;
      } else {
        auto macro = Attr(n, "macro");
        // Only a missing macro is refused; an empty one is accepted.
        if (!macro) return sb::Status::Error(Where(n) + ElementName(n) + L" needs a macro");
        item.macro = *macro;
      }
    } else {
      return sb::Status::Error(Where(n) + L"unexpected " + ElementName(n) + L" in " + ElementName(parent));
    }
    out.push_back(std::move(item));
  }
  return sb::Status::Ok();
}

std::vector<std::wstring> SplitAliases(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstring cur;
  // The added space flushes the last alias. For "A, B" the comma stores "A", the blank after it
  // finds nothing to store, and the added space stores "B".
  for (wchar_t c : text + L" ") {
    if (c == L' ' || c == L',' || c == L';') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

}  // namespace

bool MenuGroup::AnswersTo(std::wstring_view group_name) const {
  if (sb::EqualsNoCase(name, group_name)) return true;
  for (auto& a : aliases)
    if (sb::EqualsNoCase(a, group_name)) return true;
  return false;
}

// The result points into the pulldowns vector, so adding or removing menus can invalidate it.
PullDownMenu* MenuGroup::FindPullDown(std::wstring_view alias) {
  for (auto& p : pulldowns)
    if (sb::EqualsNoCase(p.alias, alias)) return &p;
  return nullptr;
}

Toolbar* MenuGroup::FindToolbar(std::wstring_view alias_or_label) {
  for (auto& t : toolbars)
    if (sb::EqualsNoCase(t.alias, alias_or_label) || sb::EqualsNoCase(t.label, alias_or_label))
      return &t;
  return nullptr;
}

// Strips the mnemonic markers from a label: "&File" gives "File", "A&&B" gives "A&B", and a single
// & at the end is dropped.
std::wstring PlainLabel(std::wstring_view label) {
  std::wstring out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == L'&') {
      if (i + 1 < label.size() && label[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += label[i];
  }
  return out;
}

sb::Result<MenuGroup> ReadCuiText(const std::string& xml, const std::filesystem::path& file) {
  // No network, no external entities, no DTD loading: the file is data.
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::wstring why = L"not a well-formed XML file";
    if (e && e->line > 0) why = L"line " + std::to_wstring(e->line) + L": " + why;
    return sb::Status::Error(why);
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !Is(root, "menugroup")) return sb::Status::Error(L"the root element must be <menugroup>");
  MenuGroup group;
  group.file = file;
  auto name = Attr(root, "name");
  if (!name || name->empty()) return sb::Status::Error(Where(root) + L"<menugroup> needs a name");
  group.name = *name;
  group.aliases = SplitAliases(Attr(root, "aliases").value_or(L""));
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Is(n, "pulldown")) {
      PullDownMenu menu;
      auto alias = Attr(n, "alias");
      auto label = Attr(n, "label");
      if (!alias || alias->empty() || !label || label->empty())
        return sb::Status::Error(Where(n) + L"<pulldown> needs an alias and a label");
      menu.alias = *alias;
      menu.label = *label;
      if (auto s = ReadItems(n, menu.items, false); !s) return s;
      group.pulldowns.push_back(std::move(menu));
    } else if (Is(n, "toolbar")) {
      Toolbar bar;
      auto alias = Attr(n, "alias");
      if (!alias || alias->empty()) return sb::Status::Error(Where(n) + L"<toolbar> needs an alias");
      bar.alias = *alias;
      // A toolbar without a label shows its alias instead, so only the alias is required.
      bar.label = Attr(n, "label").value_or(*alias);
      auto visible = Attr(n, "visible").value_or(L"no");
      // The comparison is exact, so "Yes" is an error; a missing attribute counts as "no".
      if (visible != L"yes" && visible != L"no")
        return sb::Status::Error(Where(n) + L"visible must be \"yes\" or \"no\"");
      bar.visible = visible == L"yes";
      if (auto s = ReadItems(n, bar.buttons, true); !s) return s;
      group.toolbars.push_back(std::move(bar));
    } else {
      return sb::Status::Error(Where(n) + L"unexpected " + ElementName(n) + L" in <menugroup>");
    }
  }
  return group;
}

sb::Result<MenuGroup> ReadCuiFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return sb::Status::Error(L"cannot open the file");
  std::ostringstream s;
  s << in.rdbuf();
  // The limit is 16 * 1,048,576 = 16,777,216 bytes, which also keeps the size well within the int
  // that ReadCuiText passes to libxml2.
  if (s.str().size() > (16u << 20)) return sb::Status::Error(L"the file is too large for a menu file");
  return ReadCuiText(s.str(), file);
}

}  // namespace sb::cad::host
