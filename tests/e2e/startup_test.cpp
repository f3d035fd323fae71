// Whole runs of the built program without a terminal: the start-up faults.
#include <gtest/gtest.h>

#include "harlow_process.h"
#include "test_support.h"

namespace {

using testing_support::runBuiltProgram;
using testing_support::TempDir;

TEST(HarlowStartup, WithoutConfigurationPrintsTheMessageAndExits1) {
  TempDir dir;
  testing_support::ProcessResult run = runBuiltProgram("harlow", dir.path());
  EXPECT_EQ(run.output, "Unable to find HARLOW.CFG");
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
