#pragma once
// Calc for the tests of one program: one office for all of them (it takes
// seconds to start), on a per-user root of their own, and for each test an
// `sbcalc serve` of its own that finds that office, so every test starts
// from an application with no workbook open.
#include <gtest/gtest.h>

#include <memory>

#include "../sbsheet/server_process.h"
#include "com/com_ptr.h"
#include "testsupport/temp_home.h"

namespace sbtest {

// Installs the shared office as a GoogleTest environment; call from a test
// program's static initialisation (CALC_TEST_ENVIRONMENT below). `windowed`:
// a Calc with windows, on the display the environment gives (DISPLAY).
void UseSharedCalc(bool windowed);
// False (with the reason) when the office could not be started.
bool CalcAvailable(std::string* why);

std::filesystem::path Sbcalc();
// The per-user root the shared office and every server of the program use.
const TempHome& SharedHome();

class CalcSession : public ::testing::Test {
 protected:
  void SetUp() override;
  // Closes whatever the test left open, then ends the server.
  void TearDown() override;

  // The server object (sheetapp/server_ids.h).
  IDispatchPtr server() const;

  std::unique_ptr<ServerProcess> server_;
  IDispatchPtr app_;
};

}  // namespace sbtest
