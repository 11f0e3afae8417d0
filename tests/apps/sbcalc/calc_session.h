#pragma once
// Calc for the tests of one program: one office for all of them (it takes
// seconds to start), on a per-user root of their own, and for each test an
// `sbcalc serve` of its own that finds that office, so every test starts
// from an application with no workbook open.
#include <gtest/gtest.h>

#include <memory>

#include "base/status.h"
#include "testsupport/server_process.h"
#include "com/com_ptr.h"
#include "testsupport/temp_home.h"

namespace sb::test {

// Installs the shared office as a GoogleTest environment; call from a test
// program's static initialisation (CALC_TEST_ENVIRONMENT below). `windowed`:
// a Calc with windows, on the display the environment gives (DISPLAY).
void UseSharedCalc(bool windowed);
// Refused, with the reason, when the office could not be started.
sb::Status CalcAvailable();

std::filesystem::path Sbcalc();
// The per-user root the shared office and every server of the program use.
const TempHome& SharedHome();

// A display server of the test program's own (Xvfb on a display it picks),
// for a windowed Calc and typed input; DISPLAY names it from then on. Call
// before UseSharedCalc(true). Refused, with the reason, when none starts.
sb::Status StartDisplay();

class CalcSession : public ::testing::Test {
 protected:
  // `windowed`: the server's Calc shows its workbooks (the shared office
  // must be windowed too).
  explicit CalcSession(bool windowed = false) : windowed_(windowed) {}
  void SetUp() override;
  // Closes whatever the test left open, then ends the server.
  void TearDown() override;

  // The server object (sheetapp/server_ids.h).
  IDispatchPtr server() const;

  bool windowed_;
  bool entered_ = false;  // this thread's apartment, entered by SetUp
  std::unique_ptr<ServerProcess> server_;
  IDispatchPtr app_;
};

}  // namespace sb::test
