// The reader of dialog templates and menus.
#include <gtest/gtest.h>

#include "framework/templates.h"

using namespace sb::ui;

// Feeds short texts to the dialog and menu parsers and checks the parsed fields or, for a refused
// text, the exact message. Both formats open with a versioned first statement and then hold one
// statement a line. A failed parse gives a result that tests false and carries the message. A
// fault tied to one line is reported with its number, counted from 1; an empty text, a missing
// size or an unclosed popup has none.
TEST(DialogTemplates, ReadsEveryStatement) {
  // The literal is split before the "e" of the static's text because a hex escape takes in every
  // hex digit that follows, so \x8b would swallow it. The size line ends in \r\n to cover that
  // line ending beside the plain \n.
  auto dlg = ParseDialogTemplate(
      "# a comment\n"
      "sbdialog 1\n"
      "caption \"Choose \\\"blocks\\\"\"   # trailing comment\n"
      "size 200 220\r\n"
      "style child\n"
      "font 8 \"MS Shell Dlg\"\n"
      "control 1005 listview \"\" 7 7 186 184 report showselalways\n"
      "control 0 static \"Gr\xc3\xb6\xc3\x9f\xe2\x80\x8b" "e\" 1 2 3 4\n"
      "control 1 defbutton \"OK\" 80 198 52 16 group\n");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->caption, L"Choose \"blocks\"");
  EXPECT_EQ(dlg->cx, 200);
  EXPECT_EQ(dlg->cy, 220);
  EXPECT_TRUE(dlg->child);
  EXPECT_EQ(dlg->fontSize, 8);
  EXPECT_EQ(dlg->fontFace, L"MS Shell Dlg");
  ASSERT_EQ(dlg->controls.size(), 3u);
  const DialogControl* list = dlg->Find(1005);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, L"listview");
  EXPECT_TRUE(list->HasFlag(L"report"));
  EXPECT_FALSE(list->HasFlag(L"group"));
  EXPECT_EQ(dlg->controls[1].text, L"Gr\u00f6\u00df\u200be");
  EXPECT_EQ(dlg->controls[2].cx, 52);
  EXPECT_EQ(dlg->Find(7), nullptr);
}

TEST(DialogTemplates, RefusesMalformedTextNamingTheLine) {
  struct Case {
    const char* text;
    const wchar_t* error;
  } cases[] = {
      {"", L"the template is empty"},
      {"sbmenu 1\nsize 1 1\n", L"line 1: the first statement must be \"sbdialog 1\""},
      {"sbdialog 2\nsize 1 1\n", L"line 1: the first statement must be \"sbdialog 1\""},
      {"sbdialog 1\ncaption \"x\n", L"line 2: text without its closing quote"},
      {"sbdialog 1\ncaption \"\\q\"\n", L"line 2: unknown escape \\q"},
      {"sbdialog 1\nsize 0 10\n", L"line 2: \"0\" is no number from 1 to 32767"},
      {"sbdialog 1\nsize 10\n", L"line 2: wrong number of values"},
      {"sbdialog 1\ncaption \"a\"\n", L"the template has no size"},
      {"sbdialog 1\nsize 1 1\ncontrol 3 knob \"\" 1 1 1 1\n", L"line 3: unknown control kind \"knob\""},
      {"sbdialog 1\nsize 1 1\ncontrol 3 edit \"\" 1 1 1\n",
       L"line 3: a control needs id, kind, text, x, y, width and height"},
      {"sbdialog 1\nsize 1 1\ncontrol 70000 edit \"\" 1 1 1 1\n", L"line 3: \"70000\" is no number from 0 to 65535"},
      {"sbdialog 1\nsize 1 1\ncontrol 3 edit \"\" 1 1 1 1\ncontrol 3 check \"\" 1 1 1 1\n",
       L"line 4: control 3 is defined twice"},
      {"sbdialog 1\nsize 1 1\ncontrol 3 edit \"\" 1 1 1 1 bold\n", L"line 3: unknown flag \"bold\""},
      {"sbdialog 1\nsize 1 1\nstyle overlapped\n", L"line 3: style must be popup or child"},
      {"sbdialog 1\nsize 1 1\nwidth 3\n", L"line 3: unknown statement \"width\""},
  };
  for (const Case& c : cases) {
    auto dlg = ParseDialogTemplate(c.text);
    EXPECT_FALSE(dlg) << c.text;
    EXPECT_EQ(dlg.message(), c.error) << c.text;
  }
}

TEST(MenuTemplates, ReadsNestedPopupsAndRefusesUnbalancedOnes) {
  auto menu = ParseMenuTemplate(
      "sbmenu 1\n"
      "popup \"Names\"\n"
      "  item 32773 \"Select &all\" checked\n"
      "  separator\n"
      "  popup \"More\"\n"
      "    item 1011 \"&Filter...\" grayed\n"
      "  end\n"
      "end\n"
      "popup \"Second\"\nend\n");
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->popups.size(), 2u);
  const MenuEntry& names = menu->popups[0];
  EXPECT_EQ(names.text, L"Names");
  // Counts direct children only: the item, the separator and the popup "More", whose own item is
  // not among them.
  ASSERT_EQ(names.entries.size(), 3u);
  EXPECT_EQ(names.entries[0].id, 32773);
  EXPECT_TRUE(names.entries[0].checked);
  EXPECT_EQ(names.entries[1].kind, MenuEntry::Kind::Separator);
  ASSERT_EQ(names.entries[2].kind, MenuEntry::Kind::Popup);
  // at() throws on an empty list, so a lost nested item fails the test instead of reading out of
  // bounds.
  EXPECT_EQ(names.entries[2].entries.at(0).id, 1011);
  EXPECT_TRUE(names.entries[2].entries.at(0).grayed);

  struct Case {
    const char* text;
    const wchar_t* error;
  } cases[] = {
      {"sbmenu 1\npopup \"a\"\n", L"a popup is not closed with \"end\""},
      {"sbmenu 1\nend\n", L"line 2: \"end\" without a popup"},
      {"sbmenu 1\nitem 5 \"x\"\n", L"line 2: menu entries belong in a popup"},
      {"sbmenu 1\npopup \"a\"\nitem 0 \"x\"\nend\n", L"line 3: \"0\" is no number from 1 to 65535"},
      {"sbmenu 1\npopup \"a\"\nitem 5 \"x\" bold\nend\n", L"line 3: unknown flag \"bold\""},
  };
  for (const Case& c : cases) {
    auto menu = ParseMenuTemplate(c.text);
    EXPECT_FALSE(menu) << c.text;
    EXPECT_EQ(menu.message(), c.error) << c.text;
  }
}
