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
#include "res/ids.h"
#include "res/script_names.h"
#include "testsupport/drawing.h"
#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "ui/dlg_sel_names.h"
#include "ui/name_pattern.h"

namespace {

namespace n = ids::names_dialog;
namespace f = ids::filter_dialog;

// Decimal, as the printed output writes dialog and control ids and as the backend writes them into
// its notes, so either can be searched with the result.
std::string Id(UINT id) {
  return std::to_string(id);
}

// A star takes a run of any length, the empty one included, and a question mark takes exactly one
// character. The pattern has to use up the whole name, which is why "Do" does not match "Door".
TEST(NamePattern, MatchesTheWholeNameCaseSensitively) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  // "*a?c*" refuses "ac", with nothing between a and c, and "abbc", with two characters there. In
  // "**o*?" against "Door" the stars take "D", o matches, the next star takes "o" and the question
  // mark takes "r". "a*b*c" fits "aXbYbZc" because the second star can run over the later b.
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
  // Wraps another backend, which still does the real work; this class notes what it sees and
  // passes the call on.
  explicit MenuNotingBackend(std::shared_ptr<sb::ui::Backend> inner) : inner_(std::move(inner)) {}
  void RunModal(CDialog& dialog) override {
    // The tips are read before the inner backend runs the dialog, since by the time that call
    // returns the dialog has ended. The tooltip is found among the child windows by its type, so
    // the dialogs need not expose it.
    for (CWnd* child : dialog.GetChildren()) {
      auto* tip = dynamic_cast<CToolTipCtrl*>(child);
      if (!tip) continue;
      // Assigning a new text below means that a dialog opened twice in one run keeps the note of
      // its last opening.
      std::string& noted = tips[dialog.TemplateId()];
      noted = "width " + std::to_string(tip->GetMaxTipWidth()) + (tip->IsActive() ? " active" : " inactive");
      // The same ids are tried in both dialogs. One that a dialog lacks gives a null control and
      // is skipped. The filter's layer list shares its id with the names list, but it adds no
      // line, having no tip of its own.
      for (UINT id : {UINT(n::kNamesList), UINT(f::kByPattern), UINT(f::kPatternEdit)}) {
        std::wstring text;
        if (CWnd* control = dialog.GetDlgItem(id)) tip->GetText(text, control);
        if (!text.empty()) noted += "\n" + std::to_string(id) + ": " + sb::ToUtf8(text);
      }
    }
    inner_->RunModal(dialog);
  }
  UINT ChoosePopupCommand(CMenu& menu, CWnd* owner) override {
    // The order here is the order of the names in the noted text, so a menu with two marks reads
    // "AttributedOnly Filter".
    static const std::pair<UINT, const char*> kMarkable[] = {
        {n::kAllBlocks, "AllBlocks"}, {n::kAttributedOnly, "AttributedOnly"}, {n::kFilter, "Filter"}};
    std::string marks;
    for (auto [id, name] : kMarkable)
      if (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) marks += (marks.empty() ? "" : " ") + std::string(name);
    // One entry is added for every menu shown, an empty one if nothing is marked. It is noted
    // before the choice is made, so it tells the state the command started from, not the one it
    // leads to.
    menus.push_back(marks);
    return inner_->ChoosePopupCommand(menu, owner);
  }
  std::optional<std::wstring> ChooseFile(CFileDialog& dialog) override { return inner_->ChooseFile(dialog); }

  std::vector<std::string> menus;    // the checked commands of each menu shown, by name
  std::map<UINT, std::string> tips;  // template id -> the tooltip and its tools' texts

 private:
  std::shared_ptr<sb::ui::Backend> inner_;
};

// Two with attributes names of each pattern case, two without.
const BlockCatalogue kCatalogue = {{L"Apple", true}, {L"Anchor", true}, {L"apex", true}, {L"abc", true},
                                   {L"ac", true},    {L"abbc", true},   {L"Arch", false}, {L"Plain", false}};

// The layer filter and the selected references are globals that outlive a dialog, so the fixture
// resets them on both sides of a test. Within one test they carry over from run to run, and
// several tests depend on that.
class NamesDialog : public cadtest::Drawing {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    // Static, so the module is loaded for the first test and kept for the later ones in the
    // process.
    static HMODULE resources = LoadLibraryW(sb::FromUtf8((sb::test::BuildBin() / "sbond17res.dll").string()).c_str());
    ASSERT_NE(resources, nullptr);
    // The comma expression calls NameScriptIds once, when the static is first initialised, and its
    // own value is just true. The script lines need it to write NamesList or ByPattern instead of
    // numbers.
    static const bool named = (NameScriptIds(resources), true);
    (void)named;
    // Set again for each test because TearDown clears it; the dialogs find their templates and
    // menu through this handle.
    AfxSetResourceHandle(resources);
    // With the layer 0 that the drawing already has, the filter's list reads 0, Walls, Doors, and
    // the tests count on these positions.
    AddLayer(L"Walls");
    AddLayer(L"Doors");
    SelectedReferenceIds.removeAll();
    LayerFilterState = {};
  }
  void TearDown() override {
    // The callback for printed text holds a pointer to this fixture, so the global backend must
    // not stay in place once the fixture goes away.
    sb::ui::SetBackend(nullptr);
    AfxSetResourceHandle(nullptr);
    SelectedReferenceIds.removeAll();
    LayerFilterState = {};
    Drawing::TearDown();
  }

  // Runs one names dialog over the lines; what ~show printed goes to shows.
  INT_PTR Run(CDlgSelNames& dialog, std::vector<std::wstring> lines) {
    // Every run starts with empty output, so the indexes used with Shown and Lists count from the
    // start of the latest run.
    output_.clear();
    auto source =
        sb::ui::LinesSource(std::move(lines), [this](const std::wstring& text) { output_ += sb::ToUtf8(text); });
    // A new backend for each run means new, empty notes of menus and tips. The member keeps it
    // alive for the checks made after the dialog has closed.
    backend_ = std::make_shared<MenuNotingBackend>(sb::ui::MakeScriptedBackend(std::move(source)));
    sb::ui::SetBackend(backend_);
    return dialog.DoModal();
  }
  INT_PTR Run(std::vector<std::wstring> lines, const BlockCatalogue& catalogue = kCatalogue) {
    CDlgSelNames dialog(catalogue);
    INT_PTR result = Run(dialog, std::move(lines));
    // The names are copied out whatever the result was, because the dialog ends with this
    // function.
    chosen_ = dialog.ChosenNames();
    return result;
  }

  // Every line ~show printed for the control (its id, then "listview"), in
  // order, without the id and kind.
  std::vector<std::string> Shown(UINT id, const std::string& kind) const {
    std::vector<std::string> found;
    // The blanks around id and kind keep a longer number or another kind from matching. For an
    // edit line ending in "*" disabled, the part returned is just the quoted text and the state.
    std::string prefix = "  " + Id(id) + " " + kind + " ";
    for (size_t at = output_.find(prefix); at != std::string::npos; at = output_.find(prefix, at + 1)) {
      size_t end = output_.find('\n', at);
      found.push_back(output_.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return found;
  }
  // The items of each names list shown (the filter's layer list has the same
  // id, so only the lines of the names dialog count).
  std::vector<std::string> Lists() const {
    std::vector<std::string> lists;
    const std::string dialog = "dialog " + Id(n::kTemplate);
    for (size_t at = output_.find(dialog); at != std::string::npos; at = output_.find(dialog, at + 1)) {
      // From the dialog's heading the search goes forward to the first names list line and then to
      // its "items:". The 6 skips that word, so an entry keeps its leading blank, as in "
      // 0[x]abbc", and an empty list gives an empty string.
      size_t line = output_.find("  " + Id(n::kNamesList) + " listview", at);
      size_t items = output_.find("items:", line);
      lists.push_back(output_.substr(items + 6, output_.find('\n', items) - items - 6));
    }
    return lists;
  }

  std::string output_;
  std::shared_ptr<MenuNotingBackend> backend_;
  std::vector<std::wstring> chosen_;
};

// A command of the names list's context menu, by its name.
std::vector<std::wstring> Menu(const std::wstring& command) {
  // The right click opens the menu and the next line answers it, so the two must stay together and
  // in this order.
  return {L"~rclick NamesList", L"~menu " + command};
}
// Keeps the parts in order. After Menu(L"Filter") the lines go to the filter dialog until its own
// ~ok or ~cancel, which is why many scripts end in two cancels: one for the filter and one for the
// names dialog.
std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(NamesDialog, OpensWithTheAttributedNamesSelectedAndOkReturnsTheSelectedInListOrder) {
  ASSERT_EQ(Run({L"~show", L"~select NamesList 1 4", L"~ok"}), IDOK);
  ASSERT_EQ(Lists().size(), 1u) << output_;
  // The rows are sorted without regard to case, unlike the pattern matching: Anchor stands between
  // ac and apex. Arch and Plain are missing because they have no attributes.
  EXPECT_EQ(Lists()[0], " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple");
  EXPECT_NE(Shown(n::kNamesList, "listview")[0].find("focused"), std::string::npos);
  // Selecting rows 1 and 4 replaces the full selection the dialog opened with, which leaves abc
  // and apex.
  EXPECT_EQ(chosen_, (std::vector<std::wstring>{L"abc", L"apex"}));
}

TEST_F(NamesDialog, TheListAndThePatternCarryTheirTips) {
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~cancel", L"~cancel"}})), IDCANCEL);
  const std::string help =
      "Examples of using: *, a*, *a, a?b?c\r  * - it stands for many characters\r"
      "  ? - it stands for a one character\r  Case sensitive!";
  const std::string& names = backend_->tips[n::kTemplate];
  EXPECT_EQ(names.substr(names.find("active")),
            "active\n" + Id(n::kNamesList) + ": Press right mouse button for more options.");
  EXPECT_EQ(backend_->tips[f::kTemplate],
            "width 200 active\n" + Id(f::kByPattern) + ": " + help + "\n" + Id(f::kPatternEdit) + ": " + help);
}

TEST_F(NamesDialog, OkWithNothingSelectedIsStillOkAndCancelReturnsNothing) {
  // ~select with no row numbers clears the selection.
  EXPECT_EQ(Run({L"~select NamesList", L"~ok"}), IDOK);
  EXPECT_TRUE(chosen_.empty());
  // A new dialog opens with six names selected, so an empty result here shows that Cancel discards
  // them.
  EXPECT_EQ(Run({L"~cancel"}), IDCANCEL);
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(NamesDialog, ContextMenuCommandsChangeTheListAndItsCheckMarksFollow) {
  // Each step, then the list it leaves.
  struct Step {
    std::vector<std::wstring> lines;
    const char* list;
  };
  // The steps run in one dialog, each starting from the list the one before it left. In the third,
  // rows 0 and 5 are selected and inverted, giving 1 to 4. From the fourth on, row 2 has the focus
  // and every later line ends with it.
  const Step steps[] = {
      {Menu(L"SelectNone"), " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple"},
      {Menu(L"InvertSelection"), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple"},
      {Join({{L"~select NamesList 0 5"}, Menu(L"InvertSelection")}),
       " 0[ ]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[ ]Apple"},
      {Join({{L"~focus NamesList 2"}, Menu(L"AllButFocused")}),
       " 0[x]abbc 1[x]abc 2[ ]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
      {Join({Menu(L"SelectNone"), Menu(L"SelectAll")}),
       " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
      // All blocks: those without attributes come in unselected, in order.
      {Menu(L"AllBlocks"), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple 6[ ]Arch 7[ ]Plain focus 2"},
      {Join({Menu(L"SelectNone"), Menu(L"AllBlocks")}),
       " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple 6[ ]Arch 7[ ]Plain focus 2"},
      {Menu(L"AttributedOnly"), " 0[ ]abbc 1[ ]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple focus 2"},
      {Join({Menu(L"SelectAll"), Menu(L"AttributedOnly")}),
       " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2"},
  };
  std::vector<std::wstring> lines;
  for (const Step& s : steps) {
    lines.insert(lines.end(), s.lines.begin(), s.lines.end());
    lines.push_back(L"~show");
  }
  lines.push_back(L"~cancel");
  ASSERT_EQ(Run(lines), IDCANCEL);
  auto lists = Lists();
  // Ends the test if a list is missing, as the loop below indexes the steps by the number of
  // lists.
  ASSERT_EQ(lists.size(), std::size(steps)) << output_;
  for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(lists[i], steps[i].list) << "step " << i;
  // AttributedOnly is marked until AllBlocks is chosen, then AllBlocks until
  // AttributedOnly.
  const std::vector<std::string> marks = {"AttributedOnly", "AttributedOnly", "AttributedOnly", "AttributedOnly",
                                          "AttributedOnly", "AttributedOnly", "AttributedOnly", "AllBlocks",
                                          "AllBlocks",      "AllBlocks",      "AttributedOnly", "AttributedOnly"};
  // The steps open twelve menus, three of them opening two each. Marks are noted before the
  // command acts, so the seventh menu, where AllBlocks is first chosen, still shows
  // AttributedOnly, and the tenth, which goes back, still shows AllBlocks.
  EXPECT_EQ(backend_->menus, marks);
}

TEST_F(NamesDialog, WithoutAttributedBlocksTheListIsEmptyUntilAllBlocks) {
  const BlockCatalogue plain = {{L"Plain", false}, {L"Arch", false}};
  ASSERT_EQ(Run(Join({{L"~show"}, Menu(L"AllBlocks"), {L"~show", L"~ok"}}), plain), IDOK);
  // The names come in sorted, Arch before Plain, and unselected, so OK straight afterwards returns
  // none.
  EXPECT_EQ(Lists(), (std::vector<std::string>{"", " 0[ ]Arch 1[ ]Plain"}));
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(NamesDialog, PatternFilterListsMatchingNamesSelectedAndAllBlocksBringsBackTheRest) {
  struct Case {
    std::vector<std::wstring> before;  // commands before the filter
    const wchar_t* pattern;
    const char* list;
  };
  // The filter works on the names listed at that moment: "A*" finds Arch only after AllBlocks has
  // brought it in. An empty pattern matches no name and empties the list.
  const Case cases[] = {
      {{}, L"A*", " 0[x]Anchor 1[x]Apple"},
      {{}, L"a*", " 0[x]abbc 1[x]abc 2[x]ac 3[x]apex"},
      {{}, L"*a?c*", " 0[x]abc"},
      {Menu(L"AllBlocks"), L"A*", " 0[x]Anchor 1[x]Apple 2[x]Arch"},
      {{}, L"", ""},
  };
  for (const Case& c : cases) {
    // The first ~show prints the filtered list. AttributedOnly then removes any name without
    // attributes, so that AllBlocks has to add it again, unselected, before the second ~show.
    auto lines = Join({c.before,
                       Menu(L"Filter"),
                       {L"~check ByPattern 1", std::wstring(L"~text PatternEdit ") + c.pattern, L"~ok", L"~show"},
                       Menu(L"AttributedOnly"),
                       Menu(L"AllBlocks"),
                       {L"~show", L"~cancel"}});
    ASSERT_EQ(Run(lines), IDCANCEL);
    auto lists = Lists();
    ASSERT_EQ(lists.size(), 2u) << output_;
    EXPECT_EQ(lists[0], c.list) << sb::ToUtf8(c.pattern);
    // AllBlocks appends, unselected, every name not listed, those the pattern
    // took out included.
    std::string all;
    int index = 0;
    for (const char* name : {"abbc", "abc", "ac", "Anchor", "apex", "Apple", "Arch", "Plain"}) {
      // A name stays selected if the filter listed it and it has attributes. The bracket in front
      // ties the search to the start of a name. For "*a?c*" the list expected is " 0[ ]abbc
      // 1[x]abc 2[ ]ac" and the rest unselected.
      bool kept = std::string(c.list).find(std::string("]") + name) != std::string::npos &&
                  kCatalogue.at(sb::FromUtf8(name));
      all += " " + std::to_string(index++) + (kept ? "[x]" : "[ ]") + name;
    }
    EXPECT_EQ(lists[1], all) << sb::ToUtf8(c.pattern);
  }
}

TEST_F(NamesDialog, FilterWithoutPatternKeepsTheNamesAndSelectsThemAll) {
  // SelectNone goes first, so the marks in the list afterwards can only come from confirming the
  // filter.
  ASSERT_EQ(Run(Join({Menu(L"SelectNone"), Menu(L"Filter"), {L"~ok", L"~show", L"~cancel"}})), IDCANCEL);
  EXPECT_EQ(Lists(), (std::vector<std::string>{" 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple"}));
  EXPECT_EQ(backend_->menus.back(), "AttributedOnly");  // no box of the filter on
}

TEST_F(NamesDialog, FilterOkStoresTheLayersInListOrderWhetherOrNotItIsOn) {
  // Layers: 0, Walls, Doors. Off: the layers still go into the state.
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~check ByLayers 1", L"~select LayerList 2 1", L"~check ByLayers 0", L"~ok", L"~cancel"}})),
            IDCANCEL);
  EXPECT_FALSE(LayerFilterState.Enabled);
  // The rows were selected as 2, then 1, and are stored in the order of the list: Walls, then
  // Doors.
  EXPECT_EQ(LayerFilterState.Layers, (std::vector<std::wstring>{L"Walls", L"Doors"}));
  // On with no layer: every later export keeps nothing.
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~check ByLayers 1", L"~show", L"~ok", L"~cancel"}})), IDCANCEL);
  EXPECT_TRUE(LayerFilterState.Enabled);
  EXPECT_TRUE(LayerFilterState.Layers.empty());
  // Walls and Doors were still stored when this run began, yet no row is selected, because the
  // filter was off. OK then replaced them with the empty selection.
  EXPECT_EQ(Shown(f::kLayerList, "listview").back(), "\"\" enabled items: 0[ ]0 1[ ]Walls 2[ ]Doors");
  // A cancelled filter stores nothing.
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~check ByLayers 1", L"~select LayerList 0", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  // Still on and without layers, as the run before left it: the layer 0 selected here was dropped
  // by the cancel.
  EXPECT_TRUE(LayerFilterState.Enabled);
  EXPECT_TRUE(LayerFilterState.Layers.empty());
}

TEST_F(NamesDialog, ReopenedFilterShowsTheLastPatternAndLayersAndANewRunStartsAfresh) {
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~show", L"~check ByLayers 1", L"~check ByPattern 1", L"~text PatternEdit a?c",
                       L"~select LayerList 0 2", L"~ok"},
                      Menu(L"Filter"),
                      {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  auto edits = Shown(f::kPatternEdit, "edit");
  auto layers = Shown(f::kLayerList, "listview");
  auto byLayers = Shown(f::kByLayers, "check");
  ASSERT_EQ(edits.size(), 2u) << output_;
  // The star is there from the start, but the edit stays disabled as long as the pattern box is
  // off.
  EXPECT_EQ(edits[0], "\"*\" disabled");
  EXPECT_EQ(edits[1], "\"a?c\" enabled");
  EXPECT_EQ(layers[1], "\"\" enabled items: 0[x]0 1[ ]Walls 2[x]Doors");
  // The blank in front matters: "checked" by itself would also be found inside "unchecked".
  EXPECT_NE(byLayers[1].find(" checked"), std::string::npos);
  EXPECT_EQ(LayerFilterState.Layers, (std::vector<std::wstring>{L"0", L"Doors"}));
  // The Filter mark follows the filter's boxes.
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"AttributedOnly", "AttributedOnly Filter"}));

  // A new names dialog: "*" again, but the layer filter, which still
  // applies, is shown as it applies (names compared without case), and the
  // filter command carries its mark.
  LayerFilterState.Layers = {L"0", L"DOORS"};
  backend_->menus.clear();
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  EXPECT_EQ(Shown(f::kPatternEdit, "edit")[0], "\"*\" disabled");
  // Row 2 is selected although the state says DOORS and the layer is called Doors.
  EXPECT_EQ(Shown(f::kLayerList, "listview")[0], "\"\" enabled items: 0[x]0 1[ ]Walls 2[x]Doors");
  EXPECT_NE(Shown(f::kByLayers, "check")[0].find(" checked"), std::string::npos);
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"AttributedOnly Filter"}));
  EXPECT_TRUE(LayerFilterState.Enabled);
}

TEST_F(NamesDialog, ACancelledFilterLeavesItsBoxesAsTheLastOkLeftThem) {
  // Never confirmed: boxes clicked and cancelled are off again, and the
  // filter command carries no mark.
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~check ByLayers 1", L"~check ByPattern 1", L"~cancel"},
                      Menu(L"Filter"),
                      {L"~show", L"~cancel"},
                      Menu(L"SelectAll"),
                      {L"~cancel"}})),
            IDCANCEL);
  EXPECT_NE(Shown(f::kByLayers, "check")[0].find(" unchecked"), std::string::npos) << output_;
  EXPECT_NE(Shown(f::kByPattern, "check")[0].find(" unchecked"), std::string::npos) << output_;
  // The third menu is opened for its marks: it shows that the second cancel, too, left the filter
  // command unmarked.
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"AttributedOnly", "AttributedOnly", "AttributedOnly"}));
  EXPECT_FALSE(LayerFilterState.Enabled);

  // Confirmed on, then clicked off and cancelled: still on.
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~check ByPattern 1", L"~ok"},
                      Menu(L"Filter"),
                      {L"~check ByPattern 0", L"~cancel"},
                      Menu(L"Filter"),
                      {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  // Read from the third opening: the box was confirmed on in the first and switched off in the
  // second, which was cancelled.
  EXPECT_NE(Shown(f::kByPattern, "check")[0].find(" checked"), std::string::npos) << output_;
  EXPECT_EQ(Shown(f::kPatternEdit, "edit")[0], "\"*\" enabled");
  EXPECT_EQ(backend_->menus,
            (std::vector<std::string>{"AttributedOnly", "AttributedOnly Filter", "AttributedOnly Filter"}));
}

TEST_F(NamesDialog, AFilterCancelledAtItsFirstOpeningShowsTheStarAgain) {
  // The first opening is cancelled before any OK has stored a pattern, so the second has to fall
  // back on the star and not on an empty text, which would match nothing.
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~cancel"},
                      Menu(L"Filter"),
                      {L"~show", L"~check ByPattern 1", L"~ok", L"~show", L"~cancel"}})),
            IDCANCEL);
  EXPECT_EQ(Shown(f::kPatternEdit, "edit")[0], "\"*\" disabled") << output_;
  // The star confirmed as it stands keeps every name.
  EXPECT_EQ(Lists().back(), " 0[x]abbc 1[x]abc 2[x]ac 3[x]Anchor 4[x]apex 5[x]Apple");
}

TEST_F(NamesDialog, SelectionBoxShowsOnlyWithASelectionAndMarksTheFilterCommand) {
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  EXPECT_NE(Shown(f::kSelection, "check")[0].find("hidden"), std::string::npos) << Shown(f::kSelection, "check")[0];
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"AttributedOnly"}));

  // A null id will do: one entry in the selection, whatever it refers to, is enough for the box to
  // appear.
  SelectedReferenceIds.append(AcDbObjectId());
  ASSERT_EQ(Run(Join({Menu(L"Filter"), {L"~show", L"~cancel", L"~cancel"}})), IDCANCEL);
  const std::string box = Shown(f::kSelection, "check")[0];
  EXPECT_EQ(box.find("hidden"), std::string::npos) << box;
  EXPECT_NE(box.find("disabled checked"), std::string::npos) << box;  // it tells; it is not a choice
  // The mark comes from the selection itself, for no filter dialog was confirmed before this menu
  // opened.
  EXPECT_EQ(backend_->menus, (std::vector<std::string>{"AttributedOnly Filter"}));
}

TEST_F(NamesDialog, WithoutALayerTableTheFilterListIsEmptyAndOkEmptiesTheLayers) {
  LayerFilterState.Layers = {L"Walls"};
  // Without a working database there is no layer table to read, so the list stays empty while the
  // rest of the filter dialog still works.
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  ASSERT_EQ(Run(Join({Menu(L"Filter"),
                      {L"~check ByLayers 1", L"~text PatternEdit A*", L"~show", L"~ok"},
                      Menu(L"Filter"),
                      {L"~show", L"~cancel", L"~cancel"}})),
            IDCANCEL);
  EXPECT_EQ(Shown(f::kLayerList, "listview")[0], "\"\" enabled items:");
  EXPECT_TRUE(LayerFilterState.Enabled);
  // The OK stored the selection of an empty list, which replaced the Walls set at the start of the
  // test.
  EXPECT_TRUE(LayerFilterState.Layers.empty());
  // Not counted as shown: the pattern starts again from "*".
  EXPECT_EQ(Shown(f::kPatternEdit, "edit")[1], "\"*\" disabled");
}

}  // namespace
