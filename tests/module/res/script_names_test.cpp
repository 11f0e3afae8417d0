// Every id a person can act on in the resource module's templates has a
// script name, and every name stands for an id of its template: the
// templates are those the resource script puts into the module.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/text.h"
#include "res/script_names.h"
#include "testsupport/temp_home.h"
#include "framework/templates.h"

namespace {

namespace fs = std::filesystem;

struct Blob {
  std::string type;
  UINT id;
  fs::path file;
};

// The resource script's "blob RT_DIALOG 131 "dialogs/131_block_names.dlg"" lines.
std::vector<Blob> TemplatesOfTheScript() {
  const fs::path res = sb::test::SourceDir() / "src" / "res";
  std::istringstream script(sb::test::ReadFile(res / "sbond17res.sbrc"));
  const std::regex blob(R"(^blob\s+(RT_DIALOG|RT_MENU)\s+(\d+)\s+"([^"]+)\")");
  std::vector<Blob> blobs;
  std::smatch m;
  for (std::string line; std::getline(script, line);)
    if (std::regex_search(line, m, blob))
      blobs.push_back({m[1], static_cast<UINT>(std::stoul(m[2])), res / m[3].str()});
  return blobs;
}

// The ids of a menu's items, popups included.
void CommandIds(const std::vector<sb::ui::MenuEntry>& entries, std::set<UINT>& ids) {
  for (const auto& e : entries) {
    if (e.kind == sb::ui::MenuEntry::Kind::Item) ids.insert(e.id);
    CommandIds(e.entries, ids);
  }
}

TEST(ScriptNames, EveryControlAndCommandOfEveryTemplateHasOneAndEveryNameAnId) {
  std::map<std::pair<bool, UINT>, const ScriptNamedTemplate*> named;
  for (const ScriptNamedTemplate& t : ScriptNamedTemplates())
    named[{t.kind == ScriptNamedTemplate::Kind::kMenu, t.id}] = &t;
  const std::vector<Blob> blobs = TemplatesOfTheScript();
  ASSERT_GE(blobs.size(), 8u);
  for (const Blob& blob : blobs) {
    SCOPED_TRACE(blob.file.filename().string());
    const bool menu = blob.type == "RT_MENU";
    const std::string text = sb::test::ReadFile(blob.file);
    std::set<UINT> ids;
    if (menu) {
      auto tpl = sb::ui::ParseMenuTemplate(text);
      ASSERT_TRUE(tpl) << sb::ToUtf8(tpl.message());
      CommandIds(tpl->popups, ids);
    } else {
      auto tpl = sb::ui::ParseDialogTemplate(text);
      ASSERT_TRUE(tpl) << sb::ToUtf8(tpl.message());
      // Texts that are never addressed, and OK and Cancel, which have
      // actions of their own.
      for (const auto& c : tpl->controls)
        if (c.id != 0 && c.id != IDOK && c.id != IDCANCEL) ids.insert(c.id);
    }
    auto found = named.find({menu, blob.id});
    ASSERT_NE(found, named.end()) << "no names for template " << blob.id;
    std::set<UINT> with_name;
    std::set<std::wstring> names;
    for (const sb::ui::ResourceName& n : found->second->names) {
      EXPECT_TRUE(ids.count(n.id)) << sb::ToUtf8(n.name) << " names " << n.id << ", which the template lacks";
      std::wstring folded;
      for (wchar_t c : n.name) folded += sb::AsciiLower(c);
      EXPECT_TRUE(names.insert(folded).second) << sb::ToUtf8(n.name) << " twice";
      with_name.insert(n.id);
    }
    for (UINT id : ids) EXPECT_TRUE(with_name.count(id)) << "id " << id << " has no name";
  }
}

}  // namespace
