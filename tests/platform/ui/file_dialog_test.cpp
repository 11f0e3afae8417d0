// File dialogs answered by a script: the flags' checks, the default
// extension, full paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "win/msgbox_sink.h"

namespace {

// Each test queues its answers with Answer, runs the dialogs, then reads from boxes_ the messages
// they put up. No real window or person is involved.
class FileDialogs : public ::testing::Test {
 protected:
  // The call hands back the sink that was in place, which TearDown puts back so that later tests
  // are not left with this one.
  void SetUp() override { before_ = sb::win::SetMessageBoxSink(boxes_); }
  void TearDown() override {
    sb::ui::SetBackend(nullptr);
    sb::win::SetMessageBoxSink(before_);
  }
  // The answers the person gives, one per dialog.
  void Answer(std::vector<std::wstring> lines) {
    // The second argument receives what the backend prints; it is dropped here, since these tests
    // look at results and boxes only.
    sb::ui::SetBackend(sb::ui::MakeScriptedBackend(std::shared_ptr<sb::ui::ActionSource>(
        sb::ui::LinesSource(std::move(lines), [](const std::wstring&) {}))));
  }
  std::shared_ptr<sb::win::HeadlessMessageBoxSink> boxes_ = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  std::shared_ptr<sb::win::MessageBoxSink> before_;
  sb::test::TempDir dir_;
};

TEST_F(FileDialogs, OpenWithFileMustExistRefusesAMissingFileOrFolder) {
  { std::ofstream(dir_.path() / "present.ini"); }
  std::wstring missing = (dir_.path() / "absent.ini").wstring(), present = (dir_.path() / "present.ini").wstring();
  // One answer per DoModal, in order: absent.ini is refused, "present" gains .ini and is found,
  // the missing folder is refused, and the last goes to the dialog without OFN_FILEMUSTEXIST,
  // which accepts the absent file.
  Answer({L"~file " + missing, L"~file " + (dir_.path() / "present").wstring(),
          L"~file " + (dir_.path() / "nowhere" / "present.ini").wstring(), L"~file " + missing});
  CFileDialog mustExist(TRUE, L"ini", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"Settings (*.ini)|*.ini||");
  EXPECT_EQ(mustExist.DoModal(), IDCANCEL);
  EXPECT_EQ(mustExist.GetPathName(), L"");
  EXPECT_EQ(mustExist.DoModal(), IDOK);  // the default extension makes it present.ini
  EXPECT_EQ(mustExist.GetPathName(), present);
  EXPECT_EQ(mustExist.DoModal(), IDCANCEL);
  CFileDialog mayBeNew(TRUE, L"ini", nullptr, OFN_HIDEREADONLY, L"Settings (*.ini)|*.ini||");
  EXPECT_EQ(mayBeNew.DoModal(), IDOK);
  EXPECT_EQ(mayBeNew.GetPathName(), missing);

  // Four dialogs ran but only the two refusals put up a box. The messages differ: a missing file
  // is named alone, a missing folder by its full path.
  auto shown = boxes_->Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"absent.ini\nFile not found.\nCheck the file name and try again.");
  EXPECT_EQ(shown[0].icon, MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[1].text,
            (dir_.path() / "nowhere").wstring() + L"\nPath does not exist.\nCheck the path and try again.");
}

TEST_F(FileDialogs, SaveAnswersAFullPathAndChecksTheFolderOnlyWhenAsked) {
  std::wstring nowhere = (dir_.path() / "nowhere" / "out.ini").wstring();
  // The first name has no folder and no extension, so it is completed from the current folder and
  // the default "ini". The other two answers are the same path, given once without and once with
  // OFN_PATHMUSTEXIST.
  Answer({L"~file relative-name", L"~file " + nowhere, L"~file " + nowhere});
  CFileDialog save(FALSE, L"ini", L"settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Settings (*.ini)|*.ini||");
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), (std::filesystem::current_path() / "relative-name.ini").wstring());
  EXPECT_EQ(save.GetFileName(), L"relative-name.ini");
  EXPECT_EQ(save.GetFileExt(), L"ini");
  EXPECT_EQ(save.DoModal(), IDOK);  // no check asked for: the writer finds out
  EXPECT_EQ(save.GetPathName(), nowhere);
  CFileDialog checked(FALSE, L"ini", nullptr, OFN_PATHMUSTEXIST, nullptr);
  EXPECT_EQ(checked.DoModal(), IDCANCEL);
  // The two accepted saves put up nothing, not even the overwrite question, so the single box
  // belongs to the refused folder.
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].caption, L"Save As");
}

}  // namespace
