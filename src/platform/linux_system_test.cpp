#include <gtest/gtest.h>

#include <memory>

#include "platform/recording_system.h"
#include "platform/system.h"
#include "test_support.h"

namespace {

// The screen's waiting frame is drawn through this hook: the system in force
// calls its own before it sleeps, a recording one as well as the Linux one.
TEST(Pause, CallsTheHookOfTheSystemItWasSetOn) {
  testing_support::TempDir dir;
  int calls = 0;
  platform::System& host = platform::linuxSystem();
  host.beforePause = [&] { ++calls; };
  host.pause(0);  // no pause, no hook
  EXPECT_EQ(calls, 0);
  host.pause(1);
  EXPECT_EQ(calls, 1);
  host.beforePause = nullptr;

  std::unique_ptr<platform::System> recorder =
      platform::makeRecordingSystem(host, (dir.path() / "ops.log").string());
  recorder->pause(1);  // none set on it
  EXPECT_EQ(calls, 1);
  recorder->beforePause = [&] { ++calls; };
  recorder->pause(1);
  EXPECT_EQ(calls, 2);
}

}  // namespace
