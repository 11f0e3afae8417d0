// A long command as the host sees it: the block references it opens,
// counted against those of the drawing or of the selection handed to it,
// and a stop asked for while it runs, heard where the host's rules let a
// command hear it.
#include <gtest/gtest.h>

#include <deque>

#include "cad/accmd.h"
#include "cad/acedss.h"
#include "cad/adslib.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/selection.h"
#include "cad/rxregistry.h"
#include "testsupport/drawing.h"
#include "testsupport/temp_home.h"

namespace {

using sb::cad::host::Host;

// The person's lines, then the end.
class Lines : public sb::cad::host::InputSource {
 public:
  explicit Lines(std::deque<std::wstring> lines) : lines_(std::move(lines)) {}
  sb::cad::host::Input Read(const std::wstring&, bool) override {
    if (lines_.empty()) return {sb::cad::host::Input::Kind::End, {}};
    std::wstring line = lines_.front();
    lines_.pop_front();
    return {sb::cad::host::Input::Kind::Text, line};
  }
  bool IsScript() const override { return false; }
  std::wstring Position() const override { return L"the test"; }

 private:
  std::deque<std::wstring> lines_;
};

std::vector<AcDbObjectId> g_references;

void DrawReferences() {
  AcDbDatabase& db = *Host::Get().documents().current()->database();
  AcDbObjectId block = cadtest::AddBlock(db, L"TAG");
  cadtest::AddAttdef(block, L"A", {0, 0, 0});
  for (int i = 0; i < 10; ++i) g_references.push_back(cadtest::Insert(db.modelSpaceId(), block, {i * 2.0, 0, 0}));
}

void OpenReferences(int count) {
  for (int i = 0; i < count; ++i) {
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, g_references[static_cast<size_t>(i)], AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(ref->close(), Acad::eOk);
  }
}

void Count() {
  sb::cad::host::CommandProgress& progress = Host::Get().progress();
  sb::cad::host::Progress p = progress.Now();
  EXPECT_EQ(p.done, 0);
  EXPECT_EQ(p.total, 10);  // every reference of the spaces
  OpenReferences(4);
  OpenReferences(2);  // opened again: not counted again
  EXPECT_EQ(progress.Now().done, 4);
  {
    // The window reading the drawing meanwhile is not the command's work.
    sb::cad::host::CommandProgress::Aside aside(progress);
    OpenReferences(10);
  }
  EXPECT_EQ(progress.Now().done, 4);
  // Handed a selection of three, the command has that many to go through.
  Host::Get().documents().current()->selection().pickfirst = {g_references[0], g_references[1], g_references[5]};
  ads_name set{};
  ASSERT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, set), RTNORM);
  acedSSFree(set);
  EXPECT_EQ(progress.Now().total, 3);
  EXPECT_EQ(progress.Now().done, 3);  // never more than the whole
}

void Stop() {
  // What the window does when Escape is pressed meanwhile.
  Host::Get().RequestBreak();
  EXPECT_EQ(acedUsrBrk(), 1);
  EXPECT_EQ(acedUsrBrk(), 0);  // heard once
  Host::Get().RequestBreak();
  ACHAR answer[133] = {};
  EXPECT_EQ(acedGetString(1, L"Name: ", answer), RTCAN);  // the next question
  EXPECT_EQ(acedGetString(1, L"Name: ", answer), RTNORM);
  EXPECT_STREQ(answer, L"typed");
  Host::Get().RequestBreak();  // left unheard at the end
}

void After() {
  EXPECT_FALSE(Host::Get().break_requested());
  EXPECT_EQ(Host::Get().progress().Now().done, 0);
}

TEST(CommandProgress, CountsOpenedReferencesAndHearsAStopAtTheNextQuestion) {
  sb::test::TempHome home;
  auto* commands = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
  ASSERT_NE(commands, nullptr);
  for (auto [name, fn] :
       {std::pair{L"tdraw", &DrawReferences}, {L"tcount", &Count}, {L"tstop", &Stop}, {L"tafter", &After}})
    ASSERT_EQ(commands->addCommand(L"TESTGRP", name, name, ACRX_CMD_MODAL, fn), 0);
  sb::cad::host::HostOptions options;
  options.startup_lists = false;
  options.input = [] {
    return std::make_unique<Lines>(
        std::deque<std::wstring>{L"tdraw", L"tcount", L"tstop", L"typed", L"tafter", L"QUIT", L"No"});
  };
  EXPECT_EQ(Host::Get().Run(options), 0);
  EXPECT_EQ(g_references.size(), 10u);
}

}  // namespace
