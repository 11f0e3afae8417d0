// The application's init and unload, its locale, and the LISP table, run in
// this process's host session.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <filesystem>

#include "app/module_attach.h"
#include "app/sbond_app.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "livelink/change_queue.h"
#include "testsupport/temp_home.h"

namespace {

int g_appId = 0;

AcRx::AppRetCode Send(AcRx::AppMsgCode msg) { return TheSbondApp().DispatchAppMessage(msg, &g_appId); }

std::wstring Formatted(double value) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.2f", value);
  return text;
}

}  // namespace

TEST(AppLifecycle, UnloadBeforeAnyConnectOnlyKillsTheTimerAndClosesTheEvent) {
  sb::test::TempHome home;
  CSbondApp& app = TheSbondApp();
  ASSERT_EQ(Send(AcRx::kInitAppMsg), AcRx::kRetOK);
  EXPECT_EQ(app.m_pAppId, &g_appId);
  UINT_PTR timer = app.m_nTimerId;
  EXPECT_NE(timer, 0u);
  ASSERT_NE(ApplyBusyEvent, nullptr);
  EXPECT_EQ(WaitForSingleObject(ApplyBusyEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  ASSERT_EQ(Send(AcRx::kUnloadAppMsg), AcRx::kRetOK);
  EXPECT_EQ(app.m_hEventThread, nullptr);
  EXPECT_EQ(app.m_nTimerId, 0u);
  EXPECT_EQ(ApplyBusyEvent, nullptr);
  EXPECT_FALSE(KillTimer(nullptr, timer)) << "the timer is gone already";
}

TEST(AppLifecycle, AnUnknownMessageChangesNothingButTheId) {
  CSbondApp& app = TheSbondApp();
  int other = 0;
  UINT_PTR timer = app.m_nTimerId;
  EXPECT_EQ(app.DispatchAppMessage(static_cast<AcRx::AppMsgCode>(42), &other), AcRx::kRetOK);
  EXPECT_EQ(app.m_pAppId, &other);
  EXPECT_EQ(app.m_nTimerId, timer);
}

TEST(AppLifecycle, NumbersUseThePointUnderADecimalCommaLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup makes it)";
  ASSERT_EQ(Formatted(1.5), L"1,50") << "the locale should use a comma";
  std::setlocale(LC_ALL, "C");

  const char* previous = std::getenv("LC_ALL");
  std::string saved = previous ? previous : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  sb::test::TempHome home;
  ASSERT_EQ(Send(AcRx::kInitAppMsg), AcRx::kRetOK);

  EXPECT_EQ(Formatted(1.5), L"1.50");
  EXPECT_DOUBLE_EQ(std::wcstod(L"2.25", nullptr), 2.25);
  EXPECT_EQ(std::wcstod(L"2,25", nullptr), 2.0) << "a comma ends the number";
  // Everything else follows the user.
  EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("de_DE"), std::string::npos);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

  EXPECT_EQ(Send(AcRx::kUnloadAppMsg), AcRx::kRetOK);
  if (previous)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
  std::setlocale(LC_ALL, "C");
}

TEST(LispTable, AnUnknownFunctionCodeIsReportedAndRunsNothing) {
  sb::test::TempHome home;
  // No LISP call in progress: the host's function code is -1. (Codes 1 and
  // up cannot come from the host: it only calls codes the module defined.)
  testing::internal::CaptureStdout();
  EXPECT_EQ(TheSbondApp().m_lisp.InvokeFunction(), RTERROR);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "*** Received nonexistent function code.\n");
  // The handler, the menu loader, would have loaded the menu group.
  EXPECT_FALSE(acedIsMenuGroupLoaded(L"SBOND17"));
  // Outside a module's message the host lets nothing be defined.
  EXPECT_EQ(TheSbondApp().m_lisp.DefineFunctions(), RTERROR);
}

TEST(ModulePaths, NameAndFolderFromTheLastSeparatorAndNullWhenThePathDoesNotFit) {
  CSbondApp& app = TheSbondApp();
  HINSTANCE self = app.m_hInstance;
  app.m_hInstance = nullptr;  // the test program
  std::filesystem::path program = sb::test::BuildBin() / "app_unit_test";
  ASSERT_NE(app.ModuleFileName(), nullptr);
  EXPECT_EQ(std::wstring(app.ModuleFileName()), L"/app_unit_test");
  ASSERT_NE(app.ModuleDirectory(), nullptr);
  EXPECT_EQ(std::filesystem::path(app.ModuleDirectory()), std::filesystem::canonical(sb::test::BuildBin()));

  // A module whose path is longer than the buffers: no name, no folder, and
  // an attach from there refuses the load.
  sb::test::TempDir dir;
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 300) deep /= std::string(60, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(sb::test::BuildBin() / "sbond17res.dll", deep / "sbond17res.dll");
  HMODULE far = LoadLibraryW((deep / "sbond17res.dll").wstring().c_str());
  ASSERT_NE(far, nullptr);
  app.m_hInstance = far;
  EXPECT_EQ(app.ModuleFileName(), nullptr);
  EXPECT_EQ(app.ModuleDirectory(), nullptr);
  EXPECT_FALSE(AttachModule(far));
  EXPECT_EQ(app.m_hResource, nullptr);
  FreeLibrary(far);
  app.m_hInstance = self;
}
