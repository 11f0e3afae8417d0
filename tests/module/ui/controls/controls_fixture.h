#pragma once
// What the controls tests share: windows of their own to bind controls to,
// the test dialog driven by the scripted backend, message boxes caught, and
// a recording program that stands in for a browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "win/msgbox_sink.h"

namespace ctltest {

// An environment variable set for the scope, the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A program that writes the arguments after its first one, one a line, into
// the file its first argument names (whole, once it is done).
class Recorder {
 public:
  explicit Recorder(const std::filesystem::path& folder);
  const std::filesystem::path& program() const { return program_; }
  // The arguments recorded into `file`, waiting (bounded) for the program to
  // have run; nullopt when it did not run.
  static std::optional<std::vector<std::string>> WaitFor(const std::filesystem::path& file);

 private:
  std::filesystem::path program_;
};

// A top-level window at 0,0 (so screen and client coordinates agree) with
// children made as a template makes them: without an object of their own.
class Windows {
 public:
  Windows();
  CWnd parent;
  HWND Child(const wchar_t* kind, const wchar_t* text, DWORD style, RECT rect, UINT id);
  // The child's rectangle in the parent's client coordinates.
  CRect RectOf(const CWnd& child) const;
};

// Per-user state, message boxes and the test resource module for one test.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the test dialog with the script; `output` gets what the backend
  // printed.
  INT_PTR Run(CDialog& dialog, std::vector<std::wstring> lines);
  std::vector<sb::win::MessageBoxRecord> Boxes() const { return boxes_->Boxes(); }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::shared_ptr<sb::win::HeadlessMessageBoxSink> boxes_;
  std::shared_ptr<sb::win::MessageBoxSink> previousBoxes_;
  HMODULE module_ = nullptr;
  std::wstring output;
};

// "left,top,right,bottom", for comparing rectangles.
std::string Text(const RECT& r);

// Whether the calls contain `call`.
bool Has(const std::vector<std::wstring>& calls, const std::wstring& call);

}  // namespace ctltest
