/*
 * Gives a test program one office for its whole run and each test a server process of its own.
 * GoogleTest environments hold the program-wide parts, the display and the office with its home;
 * CalcSession starts and ends what belongs to a single test. UseSharedCalc must have run before a
 * session starts, since the session asks the shared environment whether the office came up.
 */
#include "calc_session.h"

#include <cstdlib>

#include "base/text.h"
#include "com/apartment.h"
#include "office.h"
#include "sheet/engine/ids.h"
#include "sheetapp/server_ids.h"
#include "testsupport/temp_home.h"
#include "testsupport/automation.h"
#include "testsupport/x_server.h"

namespace sb::test {

namespace {

namespace d = sb::sheet::engine::dispid;

class SharedCalc final : public ::testing::Environment {
 public:
  explicit SharedCalc(bool windowed) : windowed_(windowed) {}
  void SetUp() override {
    home_ = std::make_unique<TempHome>();
    sb::Result<std::unique_ptr<sb::sbcalc::Office>> found =
        sb::sbcalc::Office::FindOrStart({.headless = !windowed_, .ends_with_starter = true});
    // A failed start fails nothing here; the status is kept, and CalcSession::SetUp reports its
    // message in each test.
    if (found) office_ = std::move(*found);
    else started_ = found.status();
  }
  void TearDown() override {
    // The office ends before its home goes.
    if (office_) office_->End();
    office_.reset();
    home_.reset();
  }
  const TempHome& home() const { return *home_; }
  const sb::Status& started() const { return started_; }

 private:
  bool windowed_;
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<sb::sbcalc::Office> office_;
  sb::Status started_ = sb::Status::Ok();
};

SharedCalc* shared = nullptr;

// The display server, ended when the program ends.
class Display final : public ::testing::Environment {
 public:
  explicit Display(std::unique_ptr<XServer> server) : server_(std::move(server)) {}
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<XServer> server_;
};

}  // namespace

sb::Status StartDisplay() {
  auto server = std::make_unique<XServer>();
  if (server->display().empty()) return sb::Status::Error(L"no display server can be started (Xvfb)");
  // Set at once rather than in an environment's SetUp, so the office, started later, finds it.
  // GoogleTest tears environments down in reverse order, so a display registered first outlives
  // the office.
  setenv("DISPLAY", server->display().c_str(), 1);
  ::testing::AddGlobalTestEnvironment(new Display(std::move(server)));  // owned by GoogleTest
  return sb::Status::Ok();
}

void UseSharedCalc(bool windowed) {
  shared = new SharedCalc(windowed);
  ::testing::AddGlobalTestEnvironment(shared);  // owned by GoogleTest
}

sb::Status CalcAvailable() {
  if (!shared) return sb::Status::Error(L"no shared office was installed");
  return shared->started();
}

std::filesystem::path Sbcalc() { return BuildBin() / "sbcalc"; }

const TempHome& SharedHome() { return shared->home(); }

void CalcSession::SetUp() {
  sb::Status available = CalcAvailable();
  ASSERT_TRUE(available) << sb::ToUtf8(available.message());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  entered_ = true;
  server_ = std::make_unique<ServerProcess>(
      Sbcalc(), windowed_ ? std::vector<std::string>{} : std::vector<std::string>{"--headless"});
  ASSERT_TRUE(server_->started());
  app_ = Running(sb::sheet::engine::CLSID_Application);
  ASSERT_TRUE(app_);
}

IDispatchPtr CalcSession::server() const { return Running(sb::sheetapp::CLSID_SheetServer); }

void CalcSession::TearDown() {
  // TearDown also runs after a failed ASSERT in SetUp, when app_ may still be null.
  if (app_) {
    IDispatchPtr books = Object(app_, d::kWorkbooks);
    IDispatchPtr own = server();
    // Counts down so that closing a workbook leaves the lower positions valid: with three open it
    // closes 3, 2, 1.
    for (long n = static_cast<LONG>(Get(books, d::kCount)); n > 0; --n) {
      _variant_t name = Get(Object(books, d::kItem, {_variant_t(static_cast<LONG>(n))}), d::kName);
      Method(own, sb::sheetapp::server_dispid::kClose, {name});
    }
  }
  // The proxy is released while this thread is still in its apartment.
  app_ = nullptr;
  server_.reset();
  if (entered_) CoUninitialize();
  entered_ = false;
}

}  // namespace sb::test
