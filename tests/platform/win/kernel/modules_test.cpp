// Modules: attach and detach, reference counts, refused attach, exports by
// name and ordinal, file names, lookup of relative names, error codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/temp_home.h"
#include "win/windows.h"
#include "win/module.h"

namespace fs = std::filesystem;

namespace {

// Loads real shared modules through the Win32 loader calls and compares handles, error codes and
// the trace the modules leave behind. The fixture names a log file in a temporary folder through
// SB_TEST_MODULE_LOG, the modules append a line to it for a DllMain call, and Log reads the file
// back, so attach and detach order is checked as one string. When the tests share a process, a
// module left loaded by one of them would give the next no attach line, so references have to be
// given back.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = dir_.path() / "module.log";
    // Must be set before a module is loaded: ModuleLog looks the variable up on each call and
    // writes nothing without it.
    setenv("SB_TEST_MODULE_LOG", log_.c_str(), 1);
  }
  void TearDown() override { unsetenv("SB_TEST_MODULE_LOG"); }
  // A missing file reads as an empty log, so a test can state that no DllMain ran by comparing
  // with "".
  std::string Log() const { return fs::exists(log_) ? sb::test::ReadFile(log_) : std::string(); }
  static std::wstring Bin(const char* file) { return (sb::test::BuildBin() / file).wstring(); }

  sb::test::TempDir dir_;
  fs::path log_;
};

std::wstring FileNameOf(HMODULE module) {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH * 4);
  // Built from the returned count, so a failed call (result 0) gives an empty string instead of
  // reading the unset buffer.
  return std::wstring(buffer, n);
}

TEST_F(Modules, AttachOnceDetachAtTheLastFree) {
  HMODULE a = LoadLibraryW(Bin("sbtest_ok.dll").c_str());
  ASSERT_NE(a, nullptr) << GetLastError();
  HMODULE b = LoadLibraryW(L"SBTEST_OK");  // bare name, other case, no extension: the loaded one
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleHandleW(L"sbtest_ok.dll"), a);
  EXPECT_EQ(Log(), "ok attach\n");
  // Two loads returned the same handle, so this free only lowers the count from 2 to 1 and the log
  // must not change.
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(Log(), "ok attach\n");
  EXPECT_NE(GetProcAddress(a, "SbTestTwo"), nullptr);  // still loaded
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(Log(), "ok attach\nok detach\n");
  // The handle is stale by now; it has to be answered with an error code, not followed.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(L"sbtest_ok.dll"), nullptr);
}

TEST_F(Modules, RefusedAttachFailsTheLoadAndUnloads) {
  // Clears the last error so that the code checked below can only come from this load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(Bin("sbtest_refuses.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(Log(), "refuses attach\nrefuses detach\n");
  EXPECT_EQ(GetModuleHandleW(L"sbtest_refuses.dll"), nullptr);
  // A second try attaches again (nothing was kept from the first).
  EXPECT_EQ(LoadLibraryW(Bin("sbtest_refuses.dll").c_str()), nullptr);
  EXPECT_EQ(Log(), "refuses attach\nrefuses detach\nrefuses attach\nrefuses detach\n");
}

TEST_F(Modules, ExportsByNameAndOrdinalAreTheModulesOwn) {
  HMODULE m = LoadLibraryW(Bin("sbtest_ok.dll").c_str());
  ASSERT_NE(m, nullptr);
  // MAKEINTRESOURCEA puts the number itself in the pointer argument, so 14 is looked up as an
  // ordinal and not read as a string.
  auto fourteen = reinterpret_cast<int (*)()>(GetProcAddress(m, MAKEINTRESOURCEA(14)));
  ASSERT_NE(fourteen, nullptr);
  EXPECT_EQ(fourteen(), 14);
  auto two = reinterpret_cast<int (*)()>(GetProcAddress(m, MAKEINTRESOURCEA(2)));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two(), 2);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "SbTestTwo")), reinterpret_cast<void*>(two));

  // The "malloc" case matters because dlsym on a module handle also searches the libraries the
  // module depends on; the lookup has to be limited to the module's own exports.
  struct Miss {
    LPCSTR name;
    const char* why;
  } misses[] = {{MAKEINTRESOURCEA(3), "ordinal not in the table"},
                {MAKEINTRESOURCEA(7), "ordinal naming a symbol that is not there"},
                {"NoSuchExport", "unknown name"},
                {"malloc", "a symbol of a library the module uses"},
                {"SbResourceData", "not exported by this module"}};
  for (const Miss& miss : misses) {
    // Without the reset, the code left by the previous miss would satisfy the check for this one.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, miss.name), nullptr) << miss.why;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << miss.why;
  }
  FreeLibrary(m);
}

TEST_F(Modules, FileNamesFromOutsideAndFromInside) {
  HMODULE m = LoadLibraryW(Bin("sbtest_ok.dll").c_str());
  ASSERT_NE(m, nullptr);
  // Reported names have symbolic links resolved, so the expected path is made canonical too.
  const std::wstring expected = fs::weakly_canonical(sb::test::BuildBin() / "sbtest_ok.dll").wstring();
  EXPECT_EQ(FileNameOf(m), expected);
  // The second lookup goes through a function of the module itself and must give the same path as
  // the lookup from the test.
  auto own_path = reinterpret_cast<DWORD (*)(wchar_t*, DWORD)>(GetProcAddress(m, "SbTestOwnPath"));
  ASSERT_NE(own_path, nullptr);
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = own_path(buffer, MAX_PATH * 4);
  EXPECT_EQ(std::wstring(buffer, n), expected);

  // A short buffer: cut, terminated, the size as result, ERROR_INSUFFICIENT_BUFFER.
  wchar_t small[6];
  // Six places hold five characters and the terminator, yet the result is 6, so only the error
  // code tells a cut name from a complete one.
  EXPECT_EQ(GetModuleFileNameW(m, small, 6), 6u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::wstring(small), expected.substr(0, 5));

  // A null handle stands for the running program, which /proc/self/exe links to.
  EXPECT_EQ(FileNameOf(nullptr), fs::read_symlink("/proc/self/exe").wstring());
  EXPECT_EQ(GetModuleHandleW(nullptr),
            GetModuleHandleW(fs::read_symlink("/proc/self/exe").filename().wstring().c_str()));
  EXPECT_EQ(FileNameOf(GetModuleHandleW(L"libsb_win.so")),
            fs::weakly_canonical(sb::test::BuildBin() / "libsb_win.so").wstring());
  // The platform's folder plays the Windows folder.
  wchar_t folder[MAX_PATH * 4];
  UINT length = GetWindowsDirectoryW(folder, MAX_PATH * 4);
  EXPECT_EQ(std::wstring(folder, length), fs::weakly_canonical(sb::test::BuildBin()).wstring());
  // Here the result for a short buffer includes the terminator, hence length + 1, unlike
  // GetModuleFileNameW, which returns the buffer size.
  EXPECT_EQ(GetWindowsDirectoryW(folder, 3), length + 1);  // too short: the size needed
  FreeLibrary(m);
}

TEST_F(Modules, RelativeNamesBesideTheCallerThenInThePlatformFolder) {
  // A copy of the loader module and the resource module in a folder of their own.
  fs::path folder = dir_.path() / "elsewhere";
  fs::create_directories(folder);
  // Only these two modules are copied. The third one asked for below is absent here, which forces
  // the lookup on to the platform folder.
  fs::copy_file(sb::test::BuildBin() / "sbtest_ok.dll", folder / "sbtest_ok.dll");
  fs::copy_file(sb::test::BuildBin() / "sbtest_res.dll", folder / "sbtest_res.dll");
  HMODULE caller = LoadLibraryW((folder / "sbtest_ok.dll").wstring().c_str());
  ASSERT_NE(caller, nullptr);
  auto load_from_here = reinterpret_cast<HMODULE (*)(const wchar_t*)>(GetProcAddress(caller, "SbTestLoadFromHere"));
  ASSERT_NE(load_from_here, nullptr);

  HMODULE beside = load_from_here(L"sbtest_res.dll");
  ASSERT_NE(beside, nullptr);
  // Both folders hold an sbtest_res.dll, so only the full path shows that the caller's folder was
  // searched first.
  EXPECT_EQ(FileNameOf(beside), fs::weakly_canonical(folder / "sbtest_res.dll").wstring());

  HMODULE platform = load_from_here(L"sbtest_refuses.dll");  // not beside: the platform folder has it
  EXPECT_EQ(platform, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));  // found and attached there
  EXPECT_NE(Log().find("refuses attach"), std::string::npos);

  EXPECT_EQ(load_from_here(L"sbtest_nowhere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  FreeLibrary(beside);
  FreeLibrary(caller);
}

TEST_F(Modules, WindowsErrorCodesForFilesThatAreNoModules) {
  sb::test::WriteFile(dir_.path() / "text.dll", "this is not a module\n");
  // The last case passes an existing folder: it counts as not found, while a readable file with
  // the wrong content is a bad format.
  struct Case {
    fs::path file;
    DWORD error;
  } cases[] = {{dir_.path() / "missing.dll", ERROR_MOD_NOT_FOUND},
               {dir_.path() / "text.dll", ERROR_BAD_EXE_FORMAT},
               {dir_.path(), ERROR_MOD_NOT_FOUND}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.file.wstring().c_str()), nullptr) << c.file;
    EXPECT_EQ(GetLastError(), c.error) << c.file;
  }
  // Loading as data still checks the file format, so plain text is refused here as well.
  EXPECT_EQ(LoadLibraryExW((dir_.path() / "text.dll").wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1000), "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, ADataLoadRunsNothing) {
  HMODULE data = LoadLibraryExW(Bin("sbtest_ok.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  // A data handle carries a set lowest bit, which tells it from the handle of a normally loaded
  // module.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(data) & 1, 1u);
  EXPECT_EQ(GetProcAddress(data, "SbTestTwo"), nullptr);
  EXPECT_EQ(FileNameOf(data), fs::weakly_canonical(sb::test::BuildBin() / "sbtest_ok.dll").wstring());
  // The free must accept the marked handle, and the empty log afterwards covers both the load and
  // the free.
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_EQ(Log(), "");
}

}  // namespace
