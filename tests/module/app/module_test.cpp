// The module loaded as the host loads it, its entry point called directly:
// messages the host never sends are answered too.
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/rxapp.h"
#include "testsupport/temp_home.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

// Loads the built module through LoadLibraryW and calls its exported entry point by hand, so a
// test can send it whatever message number it likes. The holder keeps the library loaded until the
// test ends. Its handle is null after a refused load, so a test checks it before asking for an
// export.
struct Module {
  explicit Module(const fs::path& file) : handle(LoadLibraryW(file.wstring().c_str())), error(GetLastError()) {}
  ~Module() {
    if (handle) FreeLibrary(handle);
  }
  // Members are initialised in the order declared here, so the load runs first and GetLastError is
  // read right after it. With error declared first, it would hold a value from before the load.
  HMODULE handle;
  DWORD error;
};

}  // namespace

TEST(AppModule, AnswersEveryMessageAndAnUnknownNumberWithOk) {
  sb::test::TempHome home;
  Module m(sb::test::BuildBin() / "sbond17.arx");
  ASSERT_NE(m.handle, nullptr) << "load failed with " << m.error;
  auto version = reinterpret_cast<AcrxGetApiVersionFn>(GetProcAddress(m.handle, "acrxGetApiVersion"));
  auto entry = reinterpret_cast<AcrxEntryPointFn>(GetProcAddress(m.handle, "acrxEntryPoint"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(version(), 0x110000);

  int appId = 0;
  // Init goes first and unload last, so the messages between them reach a module that is set up.
  EXPECT_EQ(entry(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
  for (int msg = 3; msg <= 15; ++msg)
    EXPECT_EQ(entry(static_cast<AcRx::AppMsgCode>(msg), &appId), AcRx::kRetOK) << "message " << msg;
  for (int msg : {0, 16, 99, -1})
    EXPECT_EQ(entry(static_cast<AcRx::AppMsgCode>(msg), &appId), AcRx::kRetOK) << "message " << msg;
  EXPECT_EQ(entry(AcRx::kUnloadAppMsg, &appId), AcRx::kRetOK);
}

TEST(AppModule, RefusesToAttachWithoutTheResourceModuleBesideIt) {
  sb::test::TempDir dir;
  fs::copy_file(sb::test::BuildBin() / "sbond17.arx", dir.path() / "sbond17.arx");
  Module m(dir.path() / "sbond17.arx");
  EXPECT_EQ(m.handle, nullptr);
  EXPECT_EQ(m.error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));

  // With the resource module beside it, the same copy loads.
  fs::copy_file(sb::test::BuildBin() / "sbond17res.dll", dir.path() / "sbond17res.dll");
  Module again(dir.path() / "sbond17.arx");
  EXPECT_NE(again.handle, nullptr) << again.error;
}
