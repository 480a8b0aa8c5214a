// The Vistal sandbox on its own: one listener hears every placement, each way a
// video leaves the screen finishes with its own result, and the banner's
// options hear their load, show, hide and click.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "sdks/sandbox/presenter.h"
#include "sdks/vistal/vistal_ads.h"
#include "sandbox_fixture.h"

namespace vs = hv::sdks::vistal;
namespace sb = hv::sdks;
using Lines = std::vector<std::string>;

namespace {

// Plays a game's part against the Vistal sandbox: a listener turns callbacks into text lines, and
// the tests step frames until the line they expect turns up. The fixture registers that listener
// and gives the formats in kAdFormats the same short timings. Tests then load and show placements
// or a banner, act as the player through the screen, and compare lines, request records and drawn
// objects. Most work on the main loop, but one detaches the host and hears its answers on the
// network's thread.
struct Heard : vs::Listener {
  Lines lines;
  void OnVistalAdsReady(const std::string& p) override { lines.push_back("ready " + p); }
  void OnVistalAdsDidError(const std::string& m) override { lines.push_back("error " + m); }
  void OnVistalAdsDidStart(const std::string& p) override { lines.push_back("start " + p); }
  void OnVistalAdsDidFinish(const std::string& p, vs::ShowResult r) override {
    lines.push_back("finish " + p + " " + vs::resultName(r));
  }
};

class VistalSandbox : public sdk_tests::SandboxTest {
protected:
  // The listener is a member, so it is already built when this body registers it.
  VistalSandbox() {
    sb::Behaviour b;
    b.latency = 0.1;
    b.closeDelay = 1.0;
    b.videoLength = 2.0;
    for (sb::AdFormat f : sb::kAdFormats) sandbox().setBehaviour(vs::kNetwork, f, b);
    vs::Advertisement::AddListener(heard);
  }
  // Members are destroyed after this body, so the listener has to be unregistered here, before it
  // goes away.
  ~VistalSandbox() override { vs::Advertisement::RemoveListener(heard); }
  std::vector<sb::AdRequestRecord> records(const std::string& op) { return sandbox().requests().find("Vistal", op); }
  // Searches the whole history for an exact line, so one heard earlier matches at once. Tests that
  // repeat a placement clear the lines first.
  bool heardLine(const std::string& line) {
    return stepUntil([&] { return std::find(heard.lines.begin(), heard.lines.end(), line) != heard.lines.end(); });
  }

  Heard heard;
};

TEST_F(VistalSandbox, ALoadBeforeInitializeIsAnErrorAndInitializeIsAtOnce) {
  EXPECT_FALSE(vs::Advertisement::IsInitialized());
  // Load reports the missing initialization through the listener, not to its caller, so the test
  // has to step frames to hear it.
  vs::Advertisement::Load("Rewarded_Android");
  ASSERT_TRUE(heardLine("error Vistal is not initialized"));
  EXPECT_FALSE(vs::Advertisement::IsReady("Rewarded_Android"));
  vs::Advertisement::Initialize("5107263");
  EXPECT_TRUE(vs::Advertisement::IsInitialized());  // a second adapter started in the same frame sees it
  ASSERT_EQ(records("initialize").size(), 1u);
  // The record of an initialize carries the game's id in the ad unit field.
  EXPECT_EQ(records("initialize")[0].adUnitId, "5107263");
  vs::Advertisement::SetMetaData(vs::MetaData("gdpr").Set("consent", "true"));
  ASSERT_EQ(records("metadata").size(), 1u);
  // The record joins category and key with a dot: "gdpr" and "consent" become "gdpr.consent".
  EXPECT_EQ(records("metadata")[0].extras, (std::map<std::string, std::string>{{"gdpr.consent", "true"}}));
}

TEST_F(VistalSandbox, EachWayOffTheScreenFinishesWithItsResult) {
  vs::Advertisement::Initialize("5107263");
  struct Case {
    const char* placement;
    const char* how;  // close after the delay, watch to the end, skip
    const char* result;
    // Whether the row must leave a "reward" request in the sandbox's records. Just the rewarded
    // video watched to its end does.
    bool rewardRecorded;
  };
  const Case cases[] = {
      {"Interstitial_Android", "close", "Finished", false},
      {"Interstitial_Android", "skip", "Skipped", false},
      {"Rewarded_Android", "watch", "Finished", true},
      {"Rewarded_Android", "close", "Skipped", false},  // closed before the video ran out
      {"Rewarded_Android", "skip", "Skipped", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " " + c.how);
    // Rows repeat placements, so a ready or finish line left from an earlier row would satisfy the
    // waits too soon. The requests are cleared below so that the reward count belongs to this row
    // alone.
    heard.lines.clear();
    sandbox().requests().clear();
    vs::Advertisement::Load(c.placement);
    ASSERT_TRUE(heardLine(std::string("ready ") + c.placement));
    ASSERT_TRUE(vs::Advertisement::IsReady(c.placement));
    vs::Advertisement::Show(c.placement);
    EXPECT_FALSE(vs::Advertisement::IsReady(c.placement)) << "used up by the show";
    const sb::ScreenAd* ad = screen().fullScreenAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->network, "Vistal");
    EXPECT_EQ(ad->skippable, std::string(c.placement) == "Interstitial_Android");
    ASSERT_TRUE(heardLine(std::string("start ") + c.placement));
    // The id is copied because the steps below take the ad off the screen, after which the pointer
    // must not be used.
    const uint64_t id = ad->id;
    if (std::string(c.how) == "close") {
      EXPECT_FALSE(screen().close(id)) << "no close button before the delay";
      // 1.1 seconds is past the close delay of 1.0 but short of the video's 2.0. The same close
      // therefore finishes an interstitial, yet counts a rewarded video as Skipped.
      tw.stepSeconds(1.1);
      ASSERT_TRUE(screen().close(id));
    } else if (std::string(c.how) == "watch") {
      ASSERT_TRUE(screen().watchToEnd(id));
    } else {
      // The screen accepts this for the rewarded video too, although its record says it is not
      // skippable.
      ASSERT_TRUE(screen().skip(id));
    }
    ASSERT_TRUE(heardLine(std::string("finish ") + c.placement + " " + c.result));
    EXPECT_EQ(records("reward").size(), c.rewardRecorded ? 1u : 0u);
  }
}

TEST_F(VistalSandbox, ShowingAPlacementThatIsNotReadyFails) {
  vs::Advertisement::Initialize("5107263");
  vs::Advertisement::Show("Rewarded_Android");
  ASSERT_TRUE(heardLine("finish Rewarded_Android Failed"));
  // The listener hears two lines in this order: the reason as an error, then a finish with Failed.
  // There is no start line.
  EXPECT_EQ(heard.lines, (Lines{"error Placement Rewarded_Android is not ready", "finish Rewarded_Android Failed"}));
  EXPECT_EQ(screen().fullScreenAd(), nullptr);
  // An empty network: the load's error names the behaviour's text.
  sb::Behaviour none;
  none.latency = 0.05;
  // A fill rate of 0 leaves the load without an ad, so it ends in the error text set below.
  none.fillRate = 0;
  none.error = "No fill from Vistal";
  sandbox().setBehaviour("Vistal", sb::AdFormat::Interstitial, none);
  vs::Advertisement::Load("Interstitial_Android");
  ASSERT_TRUE(heardLine("error No fill from Vistal"));
  EXPECT_FALSE(vs::Advertisement::IsReady("Interstitial_Android"));
}

TEST_F(VistalSandbox, TheBannerShowsWhereItsPositionSaysAndHearsItsOptions) {
  vs::Advertisement::Initialize("5107263");
  auto load = std::make_shared<vs::BannerLoadOptions>();
  int loaded = 0;
  // The load callback is a single function that is assigned, while the other callbacks here are
  // lists that take handlers through add.
  load->loadCallback = [&] { ++loaded; };
  vs::Banner::SetPosition(vs::BannerPosition::TOP_RIGHT);
  vs::Banner::Load("Banner_Android", load);
  auto show = std::make_shared<vs::BannerOptions>();
  Lines events;
  show->showCallback.add([&] { events.push_back("show"); });
  show->hideCallback.add([&] { events.push_back("hide"); });
  show->clickCallback.add([&] { events.push_back("click"); });
  vs::Banner::Show("Banner_Android", show);  // not loaded yet: nothing
  // Gives the early Show a few frames in which an ad could wrongly appear.
  settle();
  EXPECT_TRUE(screen().ads().empty());
  ASSERT_TRUE(stepUntil([&] { return loaded == 1; }));
  vs::Banner::Show("Banner_Android", show);
  ASSERT_EQ(screen().ads().size(), 1u);
  // Refers into the screen's list, so it must not be used once Hide has emptied that list.
  const sb::ScreenAd& b = screen().ads()[0];
  // The screen's spelling of the position. The load request further down records the same corner
  // as TOP_RIGHT.
  EXPECT_EQ(b.position, "TopRight");
  EXPECT_EQ(b.width, 320);
  EXPECT_EQ(b.height, 50);
  ASSERT_TRUE(screen().click(b.id));
  // With true the banner is destroyed as well as hidden: it no longer counts as loaded, and a
  // destroy request is recorded.
  vs::Banner::Hide(true);
  ASSERT_TRUE(stepUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (Lines{"show", "click", "hide"}));
  EXPECT_TRUE(screen().ads().empty());
  EXPECT_FALSE(vs::Banner::IsLoaded());
  const auto loads = records("load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].position, "TOP_RIGHT");
  EXPECT_EQ(records("destroy").size(), 1u);
  // A failed load reaches the error handlers only.
  sb::Behaviour none;
  none.latency = 0.05;
  none.fillRate = 0;
  sandbox().setBehaviour("Vistal", sb::AdFormat::Banner, none);
  auto failing = std::make_shared<vs::BannerLoadOptions>();
  Lines errors;
  failing->loadCallback = [&] { ++loaded; };
  failing->errorCallback.add([&](const std::string& e) { errors.push_back(e); });
  vs::Banner::Load("Banner_Android", failing);
  ASSERT_TRUE(stepUntil([&] { return !errors.empty(); }));
  // No error text was set in this behaviour, so the default one arrives.
  EXPECT_EQ(errors, Lines{"No fill"});
  // Both load callbacks raise the same counter, so staying at 1 shows that the failed load did not
  // call its own.
  EXPECT_EQ(loaded, 1);
}

// Without a host the listeners run on the network's thread: once RemoveListener
// returns, that listener is never called again, even with answers in flight.
TEST_F(VistalSandbox, ARemovedListenerIsNeverCalledFromTheNetworksThread) {
  sandbox().detach(tw.world());
  sb::Behaviour b;
  b.latency = 0.0;
  // With no fixed latency and a small jitter, answers come quickly but spread out, which makes one
  // likely to coincide with the removal.
  b.jitter = 0.002;
  for (sb::AdFormat f : sb::kAdFormats) sandbox().setBehaviour(vs::kNetwork, f, b);
  // The fields are atomic because the network's thread writes them while the test's thread reads
  // and sets them.
  struct Counting : vs::Listener {
    std::atomic<bool> removed{false};
    std::atomic<int> calls{0};
    std::atomic<int> late{0};
    void hear() {
      ++calls;
      // The flag is set after RemoveListener has returned, so a call that was still finishing
      // during the removal is not counted as late.
      if (removed) ++late;
    }
    void OnVistalAdsReady(const std::string&) override { hear(); }
    void OnVistalAdsDidError(const std::string&) override { hear(); }
    void OnVistalAdsDidStart(const std::string&) override { hear(); }
    void OnVistalAdsDidFinish(const std::string&, vs::ShowResult) override { hear(); }
  };
  vs::Advertisement::RemoveListener(heard);  // not thread-safe itself: keep it out
  vs::Advertisement::Initialize("5107263");
  auto counting = std::make_unique<Counting>();
  vs::Advertisement::AddListener(*counting);
  for (int k = 0; k < 400; ++k) vs::Advertisement::Load("Placement" + std::to_string(k));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits in real time, as no frames are stepped here. Stopping at 20 of 400 loads leaves room for
  // others to be in flight at the removal, and the deadline keeps a silent network from hanging
  // the test.
  while (counting->calls < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(counting->calls, 20);
  vs::Advertisement::RemoveListener(*counting);
  counting->removed = true;
  // A second batch makes new answers after the removal, besides those possibly left from the
  // first.
  for (int k = 400; k < 800; ++k) vs::Advertisement::Load("Placement" + std::to_string(k));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(counting->late, 0);
  counting.reset();  // gone while the network may still answer: nothing may reach it
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Put back so that the fixture's destructor finds it registered, as in the other tests.
  vs::Advertisement::AddListener(heard);
}

// In the window: the network's name, a Skip beside the Close of an interstitial
// video once the delay has run (none on a rewarded video), and a tap on it skips.
TEST_F(VistalSandbox, TheDrawnVideoNamesVistalAndOnlyTheInterstitialCanBeSkipped) {
  ASSERT_TRUE(tw.loadText(R"({"objects": []})"));  // ads are drawn over a scene
  vs::Advertisement::Initialize("5107263");
  struct Case {
    const char* placement;
    const char* name;
    bool skip;
  };
  for (const Case& c : {Case{"Interstitial_Android", "Vistal interstitial", true},
                        Case{"Rewarded_Android", "Vistal rewarded video", false}}) {
    SCOPED_TRACE(c.placement);
    heard.lines.clear();
    vs::Advertisement::Load(c.placement);
    ASSERT_TRUE(heardLine(std::string("ready ") + c.placement));
    vs::Advertisement::Show(c.placement);
    // One frame is stepped so that the ad's objects exist before they are looked up.
    tw.stepFrames(1);
    const std::string path = std::string(sb::kAdCanvasName) + "/FullScreen/TestAd" +
                             std::to_string(screen().fullScreenAd()->id);
    ASSERT_NE(tw->findPath(path), nullptr);
    std::vector<std::string> texts;
    for (auto* t : tw->findPath(path)->getComponentsInChildren<hv::Text>()) texts.push_back(t->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.name), texts.end());
    hv::SceneObject* skip = tw->findPath(path + "/Skip");
    // Asserted, not just expected, because the interstitial's branch below dereferences the
    // pointer.
    ASSERT_EQ(skip != nullptr, c.skip);
    // With no Skip to tap, the rewarded video is ended by watching it, and the rest of the loop is
    // passed over.
    if (!c.skip) {
      ASSERT_TRUE(screen().watchToEnd(screen().fullScreenAd()->id));
      ASSERT_TRUE(heardLine(std::string("finish ") + c.placement + " Finished"));
      continue;
    }
    // The object exists from the start but stays inactive until the close delay of 1.0 has run;
    // the 1.1 seconds below get past it.
    EXPECT_FALSE(skip->activeSelf()) << "shown before its delay";
    tw.stepSeconds(1.1);
    ASSERT_TRUE(skip->activeSelf());
    EXPECT_TRUE(tw->findPath(path + "/Close")->activeSelf());
    const glm::vec2 size{static_cast<float>(tw->services.screenWidth()), static_cast<float>(tw->services.screenHeight())};
    const hv::Rect r = skip->getComponent<hv::UiRect>()->screenRect(size);
    // Taps the middle of the drawn rect through the UI system instead of calling the screen's
    // skip, so the button's place and its handler are tested together.
    hv::UiSystem::of(tw.world()).tap({r.x + r.w / 2, r.y + r.h / 2});
    ASSERT_TRUE(heardLine(std::string("finish ") + c.placement + " Skipped"));
    EXPECT_EQ(screen().fullScreenAd(), nullptr);
  }
}

}  // namespace
