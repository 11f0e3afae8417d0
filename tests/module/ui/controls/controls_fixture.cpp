#include "controls_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ctltest {

namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) previous_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (previous_) setenv(name_.c_str(), previous_->c_str(), 1);
  else unsetenv(name_.c_str());
}

Recorder::Recorder(const fs::path& folder) : program_(folder / "recorder") {
  sb::test::WriteFile(program_,
                    "#!/bin/sh\n"
                    "out=$1\n"
                    "shift\n"
                    ": > \"$out.part\"\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                    "mv \"$out.part\" \"$out\"\n");
  fs::permissions(program_, fs::perms::owner_all);
}

std::optional<std::vector<std::string>> Recorder::WaitFor(const fs::path& file) {
  // The program runs on its own; a busy machine may take a while to start it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::istringstream in(sb::test::ReadFile(file));
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

Windows::Windows() { parent.CreateEx(0, L"window", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0); }

HWND Windows::Child(const wchar_t* kind, const wchar_t* text, DWORD style, RECT rect, UINT id) {
  CWnd maker;
  if (!maker.CreateEx(0, kind, text, WS_CHILD | WS_VISIBLE | style, rect, &parent, id)) return nullptr;
  return maker.UnsubclassWindow();
}

CRect Windows::RectOf(const CWnd& child) const {
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

void ControlsTest::SetUp() {
  boxes_ = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  previousBoxes_ = sb::win::SetMessageBoxSink(boxes_);
  module_ = LoadLibraryW((sb::test::BuildBin() / "sbctltest_res.dll").wstring().c_str());
  ASSERT_NE(module_, nullptr);
  AfxSetResourceHandle(module_);
}

void ControlsTest::TearDown() {
  sb::ui::SetBackend(nullptr);
  AfxSetResourceHandle(nullptr);
  if (module_) FreeLibrary(module_);
  sb::win::SetMessageBoxSink(previousBoxes_);
}

INT_PTR ControlsTest::Run(CDialog& dialog, std::vector<std::wstring> lines) {
  std::shared_ptr<sb::ui::ActionSource> source(
      sb::ui::LinesSource(std::move(lines), [this](const std::wstring& text) { output += text; }));
  sb::ui::SetBackend(sb::ui::MakeScriptedBackend(source));
  return dialog.DoModal();
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

bool Has(const std::vector<std::wstring>& calls, const std::wstring& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace ctltest
