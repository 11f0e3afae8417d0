/*
 * Checks that menu XML becomes a menu group, or else a message that tells what is wrong with it.
 * ReadCuiText returns a result that is either the group or the message, so a test looks at its
 * truth first and then at one of the two. Pulldowns and toolbars are found in the group by alias.
 */
#include "cad/host/cui.h"

#include <gtest/gtest.h>

namespace sb::cad::host {
namespace {

const char kGood[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<menugroup name="SBOND17" aliases="sbond">
  <pulldown alias="pop1" label="&amp;Sheetbond">
    <item label="&amp;Export" macro="^C^Csbond;_export;" help="Exports"/>
    <separator/>
    <submenu label="Live link">
      <item label="Connect" macro="^C^Csbond;_connect;"/>
    </submenu>
  </pulldown>
  <toolbar alias="tb_sbond" label="Sheetbond" visible="no">
    <button label="Export" macro="^C^Csbond;_export;"/>
  </toolbar>
</menugroup>
)";

TEST(CuiReader, ReadsGroupMenusAndToolbars) {
  auto r = ReadCuiText(kGood, "sbmenu17.cui");
  ASSERT_TRUE(r) << testing::PrintToString(r.message());
  auto& g = *r;
  EXPECT_EQ(g.name, L"SBOND17");
  // The group answers to its alias and to its name, here SBOND17 asked for in lower case.
  EXPECT_TRUE(g.AnswersTo(L"sbond"));
  EXPECT_TRUE(g.AnswersTo(L"sbond17"));
  ASSERT_NE(g.FindPullDown(L"POP1"), nullptr);
  auto& items = g.FindPullDown(L"pop1")->items;
  // The separator and the submenu count as items too; the submenu's own entry is in its children.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(PlainLabel(items[0].label), L"Export");
  EXPECT_EQ(items[0].macro, L"^C^Csbond;_export;");
  EXPECT_TRUE(items[1].separator);
  ASSERT_EQ(items[2].children.size(), 1u);
  ASSERT_NE(g.FindToolbar(L"tb_sbond"), nullptr);
  EXPECT_FALSE(g.FindToolbar(L"tb_sbond")->visible);
  // A single ampersand is dropped from the label, while a doubled one stands for one real
  // ampersand.
  EXPECT_EQ(PlainLabel(L"Save && &Exit"), L"Save & Exit");
}

TEST(CuiReader, NamesTheProblemOfABadFile) {
  struct Case {
    const char* xml;
    // Part of the message. In the <bogus> case it includes the line, 3 because two line breaks
    // come before the element.
    const wchar_t* contains;
  } cases[] = {
      {"<menugroup name=\"G\"><pulldown alias=\"p\" label=\"P\"><item label=\"x\"/></pulldown></menugroup>",
       L"needs a macro"},
      {"<menugroup><pulldown/></menugroup>", L"<menugroup> needs a name"},
      {"<menu name=\"G\"/>", L"root element"},
      {"<menugroup name=\"G\"><pulldown alias=\"p\" label=\"P\">", L"not a well-formed XML file"},
      {"<menugroup name=\"G\">\n\n<bogus/></menugroup>", L"line 3: unexpected <bogus>"},
      {"<menugroup name=\"G\"><toolbar alias=\"t\" visible=\"maybe\"/></menugroup>", L"visible"},
      {"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><menugroup name=\"&e;\"/>", L"XML"},
  };
  for (auto& c : cases) {
    auto r = ReadCuiText(c.xml, "x.cui");
    ASSERT_FALSE(r) << c.xml;
    EXPECT_NE(r.message().find(c.contains), std::wstring::npos)
        << c.xml << " -> " << testing::PrintToString(r.message());
  }
  auto missing = ReadCuiFile("/nonexistent/x.cui");
  ASSERT_FALSE(missing);
}

}  // namespace
}  // namespace sb::cad::host
