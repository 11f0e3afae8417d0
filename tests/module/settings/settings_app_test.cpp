// Commands reach the settings store through the application object.
#include <gtest/gtest.h>

#include "app/sbond_app.h"
#include "settings_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"

namespace {

TEST(SettingsThroughTheApp, SavedRecordLoadsBack) {
  sb::test::TempHome home;
  sb::win::test::ForgetRegistryState();
  CSbondApp& app = TheSbondApp();
  TransferSettings loaded = NonDefaultSettings();
  app.LoadTransferSettings(loaded);
  EXPECT_EQ(loaded, DefaultSettings());
  ASSERT_TRUE(app.SaveTransferSettings(NonDefaultSettings()));
  app.LoadTransferSettings(loaded);
  EXPECT_EQ(loaded, NonDefaultSettings());
  sb::win::test::ForgetRegistryState();
}

}  // namespace
