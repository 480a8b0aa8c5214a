// The shipped sandbox settings read without an error and say what the sandbox
// networks do when nothing else is given.
#include <gtest/gtest.h>

#include "sdks/sandbox/sandbox.h"
#include "support/test_world.h"

namespace {

using namespace hv::sdks;

TEST(SandboxAdsContent, TheShippedSettingsApply) {
  Sandbox& sandbox = Sandbox::instance();
  sandbox.reset();
  sandbox.setBehaviour("AdMob", AdFormat::Rewarded, Behaviour{.latency = 9.0});
  const auto applied = sandbox.loadSettingsFile(testing_support::contentDir() + "/" + kSandboxSettingsFile);
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_GT(*applied, 0);
  for (AdFormat f : kAdFormats) {
    SCOPED_TRACE(formatName(f));
    const Behaviour b = sandbox.behaviour("AdMob", f);
    EXPECT_GT(b.fillRate, 0.0) << "the game ships with ads that never fill";
    EXPECT_LT(b.latency, 5.0);
  }
  EXPECT_LT(sandbox.behaviour("AdMob", AdFormat::Rewarded).latency, 9.0) << "the file did not apply";
  sandbox.reset();
}

}  // namespace
