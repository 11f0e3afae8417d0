// The block-name dialog and its filter dialog in the test's own process:
// the product's templates and menu from the resource module, a drawing
// built by the database's calls, the person's actions as "~" lines.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "drawing/block_references.h"
#include "testsupport/drawing.h"
#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "ui/dlg_sel_names.h"
#include "ui/name_pattern.h"

namespace {

TEST(NamePattern, MatchesTheWholeNameCaseSensitively) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  const Case cases[] = {
      {L"*", L"Door", true},       {L"", L"Door", false},       {L"A*", L"Apple", true},
      {L"A*", L"apple", false},    {L"a*", L"Apple", false},    {L"*a?c*", L"abc", true},
      {L"*a?c*", L"ac", false},    {L"*a?c*", L"abbc", false},  {L"*a?c*", L"xxabcyy", true},
      {L"?", L"A", true},          {L"?", L"AB", false},        {L"Door", L"Door", true},
      {L"Door", L"Door1", false},  {L"Do", L"Door", false},     {L"*r", L"Door", true},
      {L"**o*?", L"Door", true},   {L"D*o*r", L"Door", true},   {L"D*x*r", L"Door", false},
      {L"a*b*c", L"aXbYbZc", true}, {L"a*b*c", L"aXbYbZ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches) << sb::ToUtf8(c.pattern) << " " << sb::ToUtf8(c.name);
}

// The scripted backend, noting the check marks of every context menu shown
// and the tips of every dialog opened.
class MenuNotingBackend : public sb::ui::Backend {
 public:
  explicit MenuNotingBackend(std::shared_ptr<sb::ui::Backend> inner) : inner_(std::move(inner)) {}
  void RunModal(CDialog& dialog) override {
    for (CWnd* child : dialog.GetChildren()) {
      auto* tip = dynamic_cast<CToolTipCtrl*>(child);
      if (!tip) continue;
      std::string& noted = tips[dialog.TemplateId()];
      noted = "width " + std::to_string(tip->GetMaxTipWidth()) + (tip->IsActive() ? " active" : " inactive");
      for (int id : {1005, 1031, 1032}) {
        std::wstring text;
        if (CWnd* control = dialog.GetDlgItem(id)) tip->GetText(text, control);
        if (!text.empty()) noted += "\n" + std::to_string(id) + ": " + sb::ToUtf8(text);
      }
    }
    inner_->RunModal(dialog);
  }
  UINT ChoosePopupCommand(CMenu& menu, CWnd* owner) override {
    std::string marks;
    for (UINT id : {32777u, 32778u, 1011u})
      if (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) marks += (marks.empty() ? "" : " ") + std::to_string(id);
    menus.push_back(marks);
    return inner_->ChoosePopupCommand(menu, owner);
  }
  std::optional<std::wstring> ChooseFile(CFileDialog& dialog) override { return inner_->ChooseFile(dialog); }

  std::vector<std::string> menus;  // the checked commands of each menu shown
  std::map<UINT, std::string> tips;  // template id -> the tooltip and its tools' texts

 private:
  std::shared_ptr<sb::ui::Backend> inner_;
};

// Two with attributes names of each pattern case, two without.
const BlockCatalogue kCatalogue = {{L"Apple", true}, {L"Anchor", true}, {L"apex", true}, {L"abc", true},
                                   {L"ac", true},    {L"abbc", true},   {L"Arch", false}, {L"Plain", false}};

class NamesDialog : public cadtest::Drawing {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    static HMODULE resources = LoadLibraryW(sb::FromUtf8((sb::test::BuildBin() / "sbond17res.dll").string()).c_str());
    ASSERT_NE(resources, nullptr);
    AfxSetResourceHandle(resources);
    AddLayer(L"Walls");
    AddLayer(L"Doors");
    SelectedReferenceIds.removeAll();
    LayerFilterState = {};
  }
  void TearDown() override {
    sb::ui::SetBackend(nullptr);
    AfxSetResourceHandle(nullptr);
    SelectedReferenceIds.removeAll();
    LayerFilterState = {};
    Drawing::TearDown();
  }

  // Runs one names dialog over the lines; what ~show printed goes to shows.
  INT_PTR Run(CDlgSelNames& dialog, std::vector<std::wstring> lines) {
    output_.clear();
    auto source = sb::ui::LinesSource(std::move(lines), [this](const std::wstring& text) { output_ += sb::ToUtf8(text); });
    backend_ = std::make_shared<MenuNotingBackend>(sb::ui::MakeScriptedBackend(std::move(source)));
    sb::ui::SetBackend(backend_);
    return dialog.DoModal();
  }
  INT_PTR Run(std::vector<std::wstring> lines, const BlockCatalogue& catalogue = kCatalogue) {
    CDlgSelNames dialog(catalogue);
    INT_PTR result = Run(dialog, std::move(lines));
    chosen_ = dialog.ChosenNames();
    return result;
  }

  // Every line ~show printed for the control ("1005 listview"), in order,
  // without the id and kind.
  std::vector<std::string> Shown(const std::string& control) const {
    std::vector<std::string> found;
    std::string prefix = "  " + control + " ";
    for (size_t at = output_.find(prefix); at != std::string::npos; at = output_.find(prefix, at + 1)) {
      size_t end = output_.find('\n', at);
      found.push_back(output_.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return found;
  }
  // The items of each names list shown (the filter's layer list has the same
  // id, so only the lines of dialog 131 count).
  std::vector<std::string> Lists() const {
    std::vector<std::string> lists;
    for (size_t at = output_.find("dialog 131"); at != std::string::npos; at = output_.find("dialog 131", at + 1)) {
      size_t line = output_.find("  1005 listview", at);
      size_t items = output_.find("items:", line);
      lists.push_back(output_.substr(items + 6, output_.find('\n', items) - items - 6));
    }
    return lists;
  }

  std::string output_;
  std::shared_ptr<MenuNotingBackend> backend_;
  std::vector<std::wstring> chosen_;
};

std::vector<std::wstring> Menu(UINT command) { return {L"~rclick 1005", L"~menu " + std::to_wstring(command)}; }
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(NamesDialog, OpensWithTheAttributedNamesSelectedAndOkReturnsTheSelectedInListOrder) {
  ASSERT_EQ(Run({L"~show", L"~select 1005 1 4", L"~ok"}), IDOK);
  ASSERT_EQ(Lists().size(), 1u) << output_;
  EXPECT_EQ(Lists()[0], " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple");
  EXPECT_NE(Shown("1005 listview")[0].find("focused"), std::string::npos);
  EXPECT_EQ(chosen_, (std::vector<std::wstring>{L"abc", L"apex"}));
}

TEST_F(NamesDialog, TheListAndThePatternCarryTheirTips) {
  ASSERT_EQ(Run(Join({Menu(1011), {L"~cancel", L"~cancel"}})), IDCANCEL);
  const std::string help =
      "Examples of using: *, a*, *a, a?b?c\r  * - it stands for many characters\r"
      "  ? - it stands for a one character\r  Case sensitive!";
  EXPECT_EQ(backend_->tips[131].substr(backend_->tips[131].find("active")),
            "active\n1005: Press right mouse button for more options.");
  EXPECT_EQ(backend_->tips[9], "width 200 active\n1031: " + help + "\n1032: " + help);
}

TEST_F(NamesDialog, OkWithNothingSelectedIsStillOkAndCancelReturnsNothing) {
  EXPECT_EQ(Run({L"~select 1005", L"~ok"}), IDOK);
  EXPECT_TRUE(chosen_.empty());
  EXPECT_EQ(Run({L"~cancel"}), IDCANCEL);
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(NamesDialog, ContextMenuCommandsChangeTheListAndItsCheckMarksFollow) {
  // Each step, then the list it leaves.
  struct Step {
    std::vector<std::wstring> lines;
    const char* list;
  };
  const Step steps[] = {
      {Menu(32775), " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple"},
      {Menu(32774), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple"},
      {Join({{L"~select 1005 0 5"}, Menu(32774)}), " 0[ ]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[ ]Apple"},
      {Join({{L"~focus 1005 2"}, Menu(32776)}), " 0[x]abbc 1[x]abc 2[ ]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
      {Join({Menu(32775), Menu(32773)}), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
      // All blocks: those without attributes come in unselected, in order.
      {Menu(32777), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple 6[ ]Arch 7[ ]Plain focus 2"},
      {Join({Menu(32775), Menu(32777)}), " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple 6[ ]Arch 7[ ]Plain focus 2"},
      {Menu(32778), " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple focus 2"},
      {Join({Menu(32773), Menu(32778)}), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
  };
  std::vector<std::wstring> lines;
  for (const Step& s : steps) {
    lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    lines.push_back(L"~show");
  }
  lines.push_back(L"~cancel");
  ASSERT_EQ(Run(lines), IDCANCEL);
  auto lists = Lists();
  ASSERT_EQ(lists.size(), std::size(steps)) << output_;
  for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(lists[i], steps[i].list) << "step " << i;
  // 32778 is marked until 32777 is chosen, then 32777 until 32778.
  const std::vector<std::string> marks = {"32778", "32778", "32778", "32778", "32778", "32778",
                                          "32778", "32777", "32777", "32777", "32778", "32778"};
  EXPECT_EQ(backend_->menus, marks);
}

TEST_F(NamesDialog, WithoutAttributedBlocksTheListIsEmptyUntilAllBlocks) {
  const BlockCatalogue plain = {{L"Plain", false}, {L"Arch", false}};
  ASSERT_EQ(Run(Join({{L"~show"}, Menu(32777), {L"~show", L"~ok"}}), plain), IDOK);
  EXPECT_EQ(Lists(), (std::vector<std::string>{"", " 0[ ]Arch 1[ ]Plain"}));
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(NamesDialog, PatternFilterListsMatchingNamesSelectedAndAllBlocksBringsBackTheRest) {
  struct Case {
    std::vector<std::wstring> before;  // commands before the filter
    const wchar_t* pattern;
    const char* list;
  };
  const Case cases[] = {
      {{}, L"A*", " 0[x]Anchor 1[x]Apple"},
      {{}, L"a*", " 0[x]abbc 1[x]abc 2[x]ac 3[x]apex"},
      {{}, L"*a?c*", " 0[x]abc"},
      {Menu(32777), L"A*", " 0[x]Anchor 1[x]Apple 2[x]Arch"},
      {{}, L"", ""},
  };
  for (const Case& c : cases) {
    auto lines = Join({c.before, Menu(1011), {L"~check 1031 1", std::wstring(L"~text 1032 ") + c.pattern, L"~ok", L"~show"},
                       Menu(32778), Menu(32777), {L"~show", L"~cancel"}});
    ASSERT_EQ(Run(lines), IDCANCEL);
    auto lists = Lists();
    ASSERT_EQ(lists.size(), 2u) << output_;
    EXPECT_EQ(lists[0], c.list) << sb::ToUtf8(c.pattern);
    // 32777 appends, unselected, every name not listed, those the pattern
    // took out included.
    std::string all;
    int index = 0;
    for (const char* name : {"abbc", "abc", "ac", "Anchor", "apex", "Apple", "Arch", "Plain"}) {
      bool kept = std::string(c.list).find(std::string("]") + name) != std::string::npos &&
                  kCatalogue.at(sb::FromUtf8(name));
      all += " " + std::to_string(index++) + (kept ? "[x]" : "[ ]") + name;
    }
    EXPECT_EQ(lists[1], all) << sb::ToUtf8(c.pattern);
  }
}

TEST_F(NamesDialog, FilterWithoutPatternKeepsTheNamesAndSelectsThemAll) {
  ASSERT_EQ(Run(Join({Menu(32775), Menu(1011), {L"~ok", L"~show", L"~cancel"}})), IDCANCEL);
  EXPECT_EQ(Lists(), (std::vector<std::string>{" 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple"}));
  EXPECT_EQ(backend_->menus.back(), "32778");  // no box of the filter on
}

TEST_F(NamesDialog, FilterOkStoresTheLayersInListOrderWhetherOrNotItIsOn) {
  // Layers: 0, Walls, Doors. Off: the layers still go into the state.
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1030 1", L"~select 1005 2 1", L"~check 1030 0", L"~ok", L"~cancel"}})),
            IDCANCEL);
  EXPECT_FALSE(LayerFilterState.Enabled);
  EXPECT_EQ(LayerFilterState.Layers, (std::vector<std::wstring>{L"Walls", L"Doors"}));
  // On with no layer: every later export keeps nothing.
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1030 1", L"~show", L"~ok", L"~cancel"}})), IDCANCEL);
  EXPECT_TRUE(LayerFilterState.Enabled);
  EXPECT_TRUE(LayerFilterState.Layers.empty());
  EXPECT_EQ(Shown("1005 listview").back(), "\"\" enabled items: 0[ ]0 1[ ]Walls 2[ ]Doors");
  // A cancelled filter stores nothing.
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1030 1", L"~select 1005 0", L"~cancel", L"~cancel"}})), IDCANCEL);
  EXPECT_TRUE(LayerFilterState.Enabled);
  EXPECT_TRUE(LayerFilterState.Layers.empty());
}

TEST_F(NamesDialog, ReopenedFilterShowsTheLastPatternAndLayersAndANewRunStartsAfresh) {
  ASSERT_EQ(Run(Join({Menu(1011),
                      {L"~show", L"~check 1030 1", L"~check 1031 1", L"~text 1032 a?c", L"~select 1005 0 2", L"~ok"},
                      Menu(1011), {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  auto edits = Shown("1032 edit");
  auto layers = Shown("1005 listview");
  auto byLayers = Shown("1030 check");
  ASSERT_EQ(edits.size(), 2u) << output_;
  EXPECT_EQ(edits[0], "\"*\" disabled");
  EXPECT_EQ(edits[1], "\"a?c\" enabled");
  EXPECT_EQ(layers[1], "\"\" enabled items: 0[x]0 1[ ]Walls 2[x]Doors");
  EXPECT_NE(byLayers[1].find(" checked"), std::string::npos);
  EXPECT_EQ(LayerFilterState.Layers, (std::vector<std::wstring>{L"0", L"Doors"}));
  // The 1011 mark follows the filter's boxes.
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778", "32778 1011"}));

  // A new names dialog: "*" again, but the layer filter, which still
  // applies, is shown as it applies (names compared without case), and the
  // filter command carries its mark.
  LayerFilterState.Layers = {L"0", L"DOORS"};
  backend_->menus.clear();
  ASSERT_EQ(Run(Join({Menu(1011), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  EXPECT_EQ(Shown("1032 edit")[0], "\"*\" disabled");
  EXPECT_EQ(Shown("1005 listview")[0], "\"\" enabled items: 0[x]0 1[ ]Walls 2[x]Doors");
  EXPECT_NE(Shown("1030 check")[0].find(" checked"), std::string::npos);
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778 1011"}));
  EXPECT_TRUE(LayerFilterState.Enabled);
}

TEST_F(NamesDialog, ACancelledFilterLeavesItsBoxesAsTheLastOkLeftThem) {
  // Never confirmed: boxes clicked and cancelled are off again, and the
  // filter command carries no mark.
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1030 1", L"~check 1031 1", L"~cancel"}, Menu(1011),
                      {L"~show", L"~cancel"}, Menu(32773), {L"~cancel"}})),
            IDCANCEL);
  EXPECT_NE(Shown("1030 check")[0].find(" unchecked"), std::string::npos) << output_;
  EXPECT_NE(Shown("1031 check")[0].find(" unchecked"), std::string::npos) << output_;
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778", "32778", "32778"}));
  EXPECT_FALSE(LayerFilterState.Enabled);

  // Confirmed on, then clicked off and cancelled: still on.
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1031 1", L"~ok"}, Menu(1011), {L"~check 1031 0", L"~cancel"}, Menu(1011),
                      {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  EXPECT_NE(Shown("1031 check")[0].find(" checked"), std::string::npos) << output_;
  EXPECT_EQ(Shown("1032 edit")[0], "\"*\" enabled");
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778", "32778 1011", "32778 1011"}));
}

TEST_F(NamesDialog, AFilterCancelledAtItsFirstOpeningShowsTheStarAgain) {
  ASSERT_EQ(Run(Join({Menu(1011), {L"~cancel"}, Menu(1011), {L"~show", L"~check 1031 1", L"~ok", L"~show", L"~cancel"}})),
            IDCANCEL);
  EXPECT_EQ(Shown("1032 edit")[0], "\"*\" disabled") << output_;
  // The star confirmed as it stands keeps every name.
  EXPECT_EQ(Lists().back(), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple");
}

TEST_F(NamesDialog, SelectionBoxShowsOnlyWithASelectionAndMarksTheFilterCommand) {
  ASSERT_EQ(Run(Join({Menu(1011), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  EXPECT_NE(Shown("1033 check")[0].find("hidden"), std::string::npos) << Shown("1033 check")[0];
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778"}));

  SelectedReferenceIds.append(AcDbObjectId());
  ASSERT_EQ(Run(Join({Menu(1011), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  const std::string box = Shown("1033 check")[0];
  EXPECT_EQ(box.find("hidden"), std::string::npos) << box;
  EXPECT_NE(box.find("disabled checked"), std::string::npos) << box;  // it tells; it is not a choice
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"32778 1011"}));
}

TEST_F(NamesDialog, WithoutALayerTableTheFilterListIsEmptyAndOkEmptiesTheLayers) {
  LayerFilterState.Layers = {L"Walls"};
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  ASSERT_EQ(Run(Join({Menu(1011), {L"~check 1030 1", L"~text 1032 A*", L"~show", L"~ok"}, Menu(1011),
                      {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  EXPECT_EQ(Shown("1005 listview")[0], "\"\" enabled items:");
  EXPECT_TRUE(LayerFilterState.Enabled);
  EXPECT_TRUE(LayerFilterState.Layers.empty());
  // Not counted as shown: the pattern starts again from "*".
  EXPECT_EQ(Shown("1032 edit")[1], "\"*\" disabled");
}

}  // namespace
