// The mediation debugger's listing: every registry slot as it stands, and per
// placement entry the network a show call would pick and why the ones before it
// were passed over; reading it asks no network for anything.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "ads_stand_ins.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/debugger/mediation_debugger.h"
#include "game/ads/orvane_ads_mediation.h"
#include "support/temp_dir.h"
#include "support/test_world.h"
#include "mediation_rig.h"

using ads_stand_ins::journal;
using ads_stand_ins::StandInNetworks;
using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Base::NetworkInitialization;
using harvona::Orvane::SO::AdSequence;
namespace dbg = harvona::Orvane::Debugger;
using testing_support::TestWorld;

namespace {


// The index of an entry in "sequence" is the scene id the tests look rows up by. Entry 0 has an
// interstitial with two networks and a fail-over, and a banner with a fail-over only; entry 1 has
// native ads alone. The expected walks below depend on this order.
const char* kConfig = R"({"Init": "OnDemad", "sequence": [
  {"interstitial": {"sequence": ["Vistal", "Admob"], "failOver": "AudienceNetwork"},
   "banner": {"sequence": [], "failOver": "Admob"}},
  {"nativeAd": {"_enable": true, "sequence": "Admob"}}]})";

// Every stand-in but Vistal's interstitial, so one walk meets a slot without an adapter.
std::vector<std::string> withoutVistalInterstitial() {
  std::vector<std::string> names;
  for (const std::string& n : StandInNetworks::allNames())
    if (n.find("VistalInterstitial") == std::string::npos) names.push_back(n);
  return names;
}

// A class the registry does not hold for the fixture's lifetime, whatever the
// game's own registration put there.
using harvona::Orvane::Base::Validator;

// Takes the factory out of the registry on construction and puts the same one back on destruction,
// so tests that run later in the process find the registry as it was.
class LeftOut {
public:
  explicit LeftOut(std::string name) : name_(std::move(name)), saved_(Validator::factory(name_)) {
    Validator::Unregister(name_);
  }
  ~LeftOut() {
    // An empty factory means the name was not registered beforehand, so there is nothing to put
    // back.
    if (saved_) Validator::Register(name_, saved_);
  }

private:
  // Must stay declared before saved_: members are initialised in declaration order, and saved_ is
  // looked up by name_.
  std::string name_;
  Validator::Factory saved_;
};

class Debugger : public ::testing::Test {
protected:
  // The sequence is reached through a static Instance(), so without unloading, a configuration or
  // a changed hideAds would carry over into the next test.
  void SetUp() override { AdSequence::Unload(); }
  void TearDown() override { AdSequence::Unload(); }

  OrvaneAdsMediation& start() { return mediation_rig::loadController(w, dir.path(), kConfig); }
  // The result points into the report, so the report must outlive it; callers keep it in a local.
  // A missing row throws, which fails the test with the format's name.
  static const dbg::PlacementRow& row(const dbg::Report& r, int sceneId, const std::string& format) {
    for (const auto& p : r.placements)
      if (p.sceneId == sceneId && p.format == format) return p;
    throw std::runtime_error("no row for " + format);
  }
  // Joins network and verdict, as in "Admob:picked", so one comparison checks the networks, their
  // order and their verdicts.
  static std::vector<std::string> verdicts(const dbg::PlacementRow& p) {
    std::vector<std::string> out;
    for (const auto& c : p.walk) out.push_back(c.network + ":" + c.verdict);
    return out;
  }

  StandInNetworks networks{withoutVistalInterstitial()};
  testing_support::TempDir dir{"harvona-debugger"};
  TestWorld w;
  LeftOut vistalInterstitial{"Orvane.Adpater.VistalAds.VistalInterstitial"};
};

TEST_F(Debugger, TheInterstitialWalkSaysWhoWouldShowAndWhyTheOnesBeforeWerePassedOver) {
  OrvaneAdsMediation& m = start();
  m.Initialize();
  struct Case {
    bool admob, audience;
    std::string picked;
    std::vector<std::string> walk;
  };
  // With both loaded, AudienceNetwork is "not asked" although it has an ad: the first ready
  // network ends the walk. The fail-over is listed after the sequence.
  const Case cases[] = {
      {false, false, "", {"Vistal:no adapter", "Admob:no ad loaded", "AudienceNetwork:no ad loaded"}},
      {true, true, "Admob", {"Vistal:no adapter", "Admob:picked", "AudienceNetwork:not asked"}},
      {false, true, "AudienceNetwork", {"Vistal:no adapter", "Admob:no ad loaded", "AudienceNetwork:picked"}},
  };
  for (const Case& c : cases) {
    journal().loaded["Admob.Interstitial"] = c.admob;
    journal().loaded["AudienceNetwork.Interstitial"] = c.audience;
    // Dropped here so that the check below sees only the calls describe() causes, not those of
    // start-up or the previous case.
    journal().lines.clear();
    const size_t requests = m.requests().size();
    const dbg::Report r = dbg::describe();
    const dbg::PlacementRow& p = row(r, 0, "interstitial");
    EXPECT_EQ(p.picked, c.picked);
    EXPECT_EQ(verdicts(p), c.walk);
    EXPECT_EQ(p.note, c.picked.empty() ? "nothing would show" : "");
    // Reading asks readiness and nothing else, and is no request of the controller.
    for (const std::string& line : journal().lines) EXPECT_TRUE(line.ends_with(".isAdLoaded")) << line;
    EXPECT_EQ(m.requests().size(), requests);
  }
}

TEST_F(Debugger, EveryRegistrySlotIsListedWithItsStateAndLastError) {
  OrvaneAdsMediation& m = start();
  m.Initialize();
  auto* admob = dynamic_cast<harvona::Orvane::Base::AdapterStatus*>(
      NetworkInitialization::dictionaryNetworks().at(0).get());
  ASSERT_NE(admob, nullptr);
  admob->noteError("Admob Interstitial Ad fail to load");
  journal().loaded["Admob.Interstitial"] = false;
  const dbg::Report r = dbg::describe();
  // Compared before the rows go into the map, where two rows with the same key would collapse into
  // one.
  ASSERT_EQ(r.adapters.size(), NetworkInitialization::dictionaryNetworks().size());
  std::map<int, dbg::AdapterRow> byKey;
  for (const auto& a : r.adapters) byKey[a.key] = a;
  EXPECT_FALSE(byKey.at(1).registered);  // Vistal's interstitial left out
  EXPECT_FALSE(byKey.at(3).registered);  // the house interstitial is never built in
  EXPECT_TRUE(byKey.at(0).registered && byKey.at(0).initialized);
  EXPECT_EQ(byKey.at(0).lastError, "Admob Interstitial Ad fail to load");
  EXPECT_EQ(byKey.at(0).network, "Admob");
  EXPECT_EQ(byKey.at(22).format, "banner");
  EXPECT_EQ(byKey.at(22).network, "AudienceNetwork");
  // The banner of entry 0 has an empty sequence: only its fail-over is asked.
  const dbg::PlacementRow& banner = row(r, 0, "banner");
  EXPECT_EQ(banner.picked, "Admob");
  EXPECT_EQ(banner.note, "empty sequence: the fail-over only");
  EXPECT_EQ(row(r, 0, "native").note, "native ads off");
  EXPECT_EQ(row(r, 1, "native").picked, "Admob");
}

TEST_F(Debugger, TheControllersOwnChecksComeBeforeAnyNetwork) {
  OrvaneAdsMediation& m = start();
  // An ad is ready, so an empty pick below comes from the controller's own check and not from a
  // lack of ads.
  journal().loaded["Admob.Interstitial"] = true;
  struct Case {
    bool initialise, hide;
    std::string note;
  };
  // The uninitialised case has to run first: both cases share one controller, and nothing here
  // undoes Initialize().
  for (const Case& c : {Case{false, false, "not initialised"}, Case{true, true, "ads hidden"}}) {
    if (c.initialise && !m.isInitialized()) m.Initialize();
    AdSequence::Instance().hideAds = c.hide;
    const dbg::Report r = dbg::describe();
    for (const auto& p : r.placements) {
      EXPECT_EQ(p.picked, "") << p.format << " " << c.note;
      EXPECT_EQ(p.note, c.note) << p.format;
    }
    EXPECT_EQ(dbg::lines(r).front().find(c.note) != std::string::npos, true) << dbg::lines(r).front();
  }
}

}  // namespace
