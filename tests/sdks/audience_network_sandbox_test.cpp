// The sandbox Audience Network on its own: banners drawn where the offsets put
// them (off the screen too), the server's reward check as a setting, and the
// events of a rewarded video watched or closed early.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ui/ui_rect.h"
#include "sdks/audience_network/audience_network.h"
#include "sdks/sandbox/presenter.h"
#include "sandbox_fixture.h"

namespace {

using namespace hv::sdks;
using namespace hv::sdks::audience_network;
using sdk_tests::SandboxTest;

// Drives the sandbox's Audience Network through AdView and RewardedVideoAd and checks what reaches
// the screen and the event list. The constructor gives each format in kAdFormats the same short
// timings and loads an empty scene. A test starts a load, steps frames until the answer arrives,
// then finds the drawn object by its canvas path or compares the events heard. Settings live in
// the one shared Sandbox, so a test that changes them relies on the base fixture's reset.
class AudienceNetworkSandbox : public SandboxTest {
protected:
  AudienceNetworkSandbox() {
    Behaviour b;
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    for (AdFormat f : kAdFormats) sandbox().setBehaviour(kNetwork, f, b);
    tw.loadText(R"({"objects": []})");
  }
  // A missing object records a failure and yields an empty rect, so the caller's comparisons still
  // run without a null dereference. ASSERT_NE can't be used here because it returns void.
  hv::Rect rectOf(const std::string& path) {
    hv::SceneObject* o = tw->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    const glm::vec2 size(tw->services.screenWidth(), tw->services.screenHeight());
    return o ? o->getComponent<hv::UiRect>()->screenRect(size) : hv::Rect{};
  }
};

TEST_F(AudienceNetworkSandbox, ABannerIsDrawnAtItsOffsetFromTheLeftEdgeWhereverThatIs) {
  // 720 pixels high is 360 points: a point is two pixels.
  struct Case {
    AdPosition position;
    double width, x;
    // Expected pixels, while position, width and x above are in points. With x 220 and width 320,
    // rx is 440 and rw 640. The 50 point height is 100 pixels, so a top banner has ry 720 - 100 =
    // 620: y counts up from the bottom edge.
    float rx, ry, rw;
  };
  const Case cases[] = {
      {AdPosition::TOP, 320, 220, 440, 620, 640},
      {AdPosition::TOP, 320, -160, -320, 620, 640},  // off the left edge, as the numbers say
      {AdPosition::BOTTOM, 320, 0, 0, 0, 640},
      {AdPosition::BOTTOM, 640, 0, 0, 0, 1280},  // the SDK's screen width: all of it
  };
  // The last row depends on this: 640 points at two pixels each give the 1280 it expects.
  ASSERT_EQ(AdUtility::Width(), 640.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << positionName(c.position) << " " << c.x);
    AdView view("p", AdSize::BANNER_HEIGHT_50);
    EXPECT_FALSE(view.Show(c.position, c.width, c.x)) << "nothing loaded yet";
    bool loaded = false;
    view.AdViewDidLoad().add([&] { loaded = true; });
    view.LoadAd();
    ASSERT_TRUE(stepUntil([&] { return loaded; }));
    ASSERT_TRUE(view.Show(c.position, c.width, c.x));
    tw.stepFrames(1);
    // The ad just shown is the newest in the list. The path is kept as a string because it is
    // looked up again after Dispose.
    const std::string path = std::string(kAdCanvasName) + "/Banners/TestAd" + std::to_string(screen().ads().back().id);
    const hv::Rect r = rectOf(path);
    EXPECT_FLOAT_EQ(r.x, c.rx);
    EXPECT_FLOAT_EQ(r.y, c.ry);
    EXPECT_FLOAT_EQ(r.w, c.rw);
    EXPECT_FLOAT_EQ(r.h, 100);
    view.Dispose();
    tw.stepFrames(1);
    EXPECT_EQ(tw->findPath(path), nullptr);
    EXPECT_FALSE(view.Show(c.position, c.width, c.x)) << "disposed";
  }
}

TEST_F(AudienceNetworkSandbox, TheRewardCheckIsASettingAndWrongValuesChangeNothing) {
  EXPECT_TRUE(sandbox().behaviour(kNetwork, AdFormat::Rewarded).rewardCheck);
  // A JSON 0 is a number, so it is refused instead of being read as false.
  auto bad = sandbox().applySettings(nlohmann::json::parse(R"({"AudienceNetwork": {"rewarded": {"rewardCheck": 0}}})"),
                                     "test");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("rewardCheck must be true or false"), std::string::npos) << bad.error();
  EXPECT_TRUE(sandbox().behaviour(kNetwork, AdFormat::Rewarded).rewardCheck);
  ASSERT_TRUE(sandbox().applyOption("AudienceNetwork.rewarded.rewardCheck=false").ok());
  EXPECT_FALSE(sandbox().behaviour(kNetwork, AdFormat::Rewarded).rewardCheck);
}

TEST_F(AudienceNetworkSandbox, ARewardedVideoIsCheckedOnlyWhenWatchedToItsEnd) {
  struct Case {
    const char* name;
    bool toTheEnd, checkPasses;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"watched, passed", true, true, {"load", "impression", "succeed", "close"}},
      {"watched, refused", true, false, {"load", "impression", "fail", "close"}},
      {"closed early", false, true, {"load", "impression", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the current behaviour so that the fixture's timings survive and just the check's
    // answer changes.
    Behaviour b = sandbox().behaviour(kNetwork, AdFormat::Rewarded);
    b.rewardCheck = c.checkPasses;
    sandbox().setBehaviour(kNetwork, AdFormat::Rewarded, b);
    RewardedVideoAd ad("r");
    std::vector<std::string> events;
    ad.RewardedVideoAdDidLoad().add([&] { events.push_back("load"); });
    ad.RewardedVideoAdWillLogImpression().add([&] { events.push_back("impression"); });
    ad.RewardedVideoAdDidSucceed().add([&] { events.push_back("succeed"); });
    ad.RewardedVideoAdDidFail().add([&] { events.push_back("fail"); });
    ad.RewardedVideoAdDidClose().add([&] { events.push_back("close"); });
    EXPECT_FALSE(ad.Show());
    ad.LoadAd();
    ASSERT_TRUE(stepUntil([&] { return ad.IsValid(); }));
    ASSERT_TRUE(ad.Show());
    EXPECT_FALSE(ad.IsValid()) << "used up by showing";
    // The screen's own record gives the id needed to act as the player.
    const ScreenAd* shown = screen().fullScreenAd();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->network, "AudienceNetwork");
    if (c.toTheEnd)
      ASSERT_TRUE(screen().watchToEnd(shown->id));
    else
      ASSERT_TRUE(screen().skip(shown->id));
    // The verdict is expected before close, so once close is last the list can be compared whole.
    // The early close has a passing check, yet neither succeed nor fail may appear.
    ASSERT_TRUE(stepUntil([&] { return !events.empty() && events.back() == "close"; }));
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
