#include <gtest/gtest.h>

#include "apps/sendora/HeadlessHost.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "tests/support/TestSupport.h"
#include "upload/UploadTempFolder.h"

namespace {

// Bodies left by an earlier run go when a control is created, and again when it goes.
TEST(TempFolderLifecycleTest, ControlClearsTheUploadTempFolderWhenCreatedAndDestroyed) {
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  const auto temp = upload::GetUploadTempFolder();
  testsupport::WriteFile(temp / "SN3old.tmp", "left over");
  dispatch::HeadlessDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  {
    sendora_cli::HeadlessHost host(dispatcher);
    EXPECT_FALSE(std::filesystem::exists(temp / "SN3old.tmp"));
    testsupport::WriteFile(temp / "SN3late.tmp", "left during the run");
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "SN3late.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(temp));
}

}  // namespace
