// The ad layer's networks: the adapter registry and its class lookup by name,
// the id lookups, the initialisation chain, and the controller's walks over a
// placement entry's networks, with stand-in adapters under the real names.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>

#include "ads_stand_ins.h"
#include "game/ads/base/main_loop.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

using ads_stand_ins::journal;
using ads_stand_ins::StandInNetworks;
using harvona::Orvane::OrvaneAdsData;
using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Base::BannerBase;
using harvona::Orvane::Base::InterstitialBase;
using harvona::Orvane::Base::MainLoop;
using harvona::Orvane::Base::NetworkInitialization;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::Base::RewardedBase;
using harvona::Orvane::Base::Validator;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;
using IT = OrvaneAdsData::InterstitialAdType;
using RT = OrvaneAdsData::RewardedAdType;
using BT = OrvaneAdsData::BannerAdType;
using NAT = OrvaneAdsData::NativeAdType;
using Lines = std::vector<std::string>;

namespace {

const char* kControllerScene =
    R"({"objects": [{"name": "Ads", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})";

// A fragment of members without outer braces, so it can be spliced into a larger object. The
// values are short and distinct, so an id in a journal line shows which record and field it came
// from, as "am-i" does for the AdMob interstitial.
const char* kIds = R"("adIds": {
    "admobIds": {"Interstitial": "am-i", "Banner": "am-b", "RewardedVideo": "am-r", "Native": "am-n"},
    "audienceNetworkIds": {"Interstitial": "an-i", "Banner": "an-b", "RewardedVideo": "an-r"},
    "vistalAdsIds": {"AppId": "1234567", "InterstitialPlacementID": "vi", "BannerPlacementID": "vb",
                     "RewardedPlacementID": "vr"}})";

// Entry 0 walks Vistal, AdMob, then Audience Network; entry 1 has an empty
// banner sequence and native ads on; both list AdMob interstitials.
std::string config(const std::string& extra = R"("Init": "OnDemad", "logType": "Full")") {
  // The extra text goes in front of the ids and is followed by a comma, so it must hold at least
  // one complete member and no trailing comma.
  return "{" + extra + ", " + kIds + R"(, "sequence": [
    {"interstitial": {"sequence": ["Vistal", "Admob"], "failOver": "AudienceNetwork"},
     "rewarded": {"sequence": ["Vistal", "Admob"], "failOver": "AudienceNetwork"},
     "banner": {"BannerSize": "Banner", "bannerPosition": "Top_Left", "sequence": ["Vistal", "Admob"],
                "failOver": "AudienceNetwork"}},
    {"interstitial": {"sequence": ["Admob"], "failOver": "OrvaneAds"},
     "rewarded": {"sequence": ["Admob"], "failOver": 0},
     "banner": {"BannerSize": "SmartBanner", "bannerPosition": "Bottom_Right", "sequence": [], "failOver": "Admob"},
     "nativeAd": {"_enable": true, "sequence": "Admob"}}
  ]})";
}

class Networks : public ::testing::Test {
protected:
  // The configuration is shared by the whole process and kept once read, so it is dropped before a
  // test as well as after it; otherwise a test would see the entries or edits of an earlier one.
  void SetUp() override { AdSequence::Unload(); }
  void TearDown() override { AdSequence::Unload(); }

  OrvaneAdsMediation& start(const std::string& text = config()) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // scene load below makes the controller read it.
    std::ofstream(dir.path() / "Ad Sequence.json") << text;
    w->resources.setRoot(dir.path());
    EXPECT_TRUE(w.loadText(kControllerScene));
    auto* m = OrvaneAdsMediation::Instance();
    if (!m) throw std::runtime_error("the scene created no controller");
    return *m;
  }
  // Initialisation writes journal lines of its own. Clearing them here lets a test compare the
  // whole journal with what its own calls caused.
  OrvaneAdsMediation& started() {
    OrvaneAdsMediation& m = start();
    m.Initialize();
    journal().lines.clear();
    return m;
  }

  StandInNetworks networks;
  testing_support::TempDir dir{"harvona-ads"};
  TestWorld w;
};

Lines infos(const hv::LogCapture& log) {
  Lines out;
  for (const auto& l : log.lines())
    if (l.severity == hv::Severity::Info) out.push_back(l.text);
  return out;
}

// ---------------------------------------------------------------- class lookup and registry

TEST(AdRegistry, TheEngineBuildsNoHouseInterstitialAndRegistersEveryRowOnce) {
  EXPECT_FALSE(Validator::validateScript("Orvane.Adpater.OrvaneAds", "OrvaneInterstitial"));
  EXPECT_FALSE(AdSequence::ValidateOrvane());
  EXPECT_EQ(Validator::validateScript<InterstitialBase>("Orvane.Adpater.OrvaneAds", "OrvaneInterstitial"), nullptr);
  // A name is the namespace and the class joined by one dot, nothing looser.
  EXPECT_FALSE(Validator::validateScript("Orvane.Adpater", "Admob.AdmobInterstitialX"));
  EXPECT_FALSE(Validator::validateScript("", "AdmobInterstitial"));

  // A registry that is already filled refuses a second filling, as the later half of this test
  // shows, so it must be emptied before the first call can succeed.
  NetworkInitialization::Reset();
  hv::LogCapture log;
  int completions = 0;
  ASSERT_TRUE(OrvaneAdsData::InitializeAdNetworks([&] { ++completions; }));
  // Tens give the kind and units the network: 0 to 3 are interstitials, 10 to 12 rewarded, 20 to
  // 22 banners and 30 native, so 21 is the Vistal banner. Comparing with an ascending list also
  // fixes the order of iteration.
  std::vector<int> keys;
  for (const auto& [key, adapter] : NetworkInitialization::dictionaryNetworks()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 20, 21, 22, 30}));
  EXPECT_EQ(NetworkInitialization::dictionaryNetworks().at(3), nullptr);  // the house interstitial's empty slot
  EXPECT_EQ(completions, 1);

  // Refused at its first row: nothing created, no info line, no completion.
  const auto* before = NetworkInitialization::dictionaryNetworks().at(0).get();
  log.clear();
  EXPECT_FALSE(OrvaneAdsData::InitializeAdNetworks([&] { ++completions; }));
  EXPECT_EQ(completions, 1);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("network key 0"), std::string::npos) << log.errors()[0];
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(NetworkInitialization::dictionaryNetworks().at(0).get(), before);
  NetworkInitialization::Reset();
}

TEST_F(Networks, EveryAdapterIsFoundByItsKeyOnlyAsItsOwnKind) {
  ASSERT_TRUE(OrvaneAdsData::InitializeAdNetworks());
  using NI = NetworkInitialization;
  auto* vistalBanner = NI::GetAdNetwork<BT, BannerBase>(BT::Vistal);
  ASSERT_NE(vistalBanner, nullptr);
  EXPECT_EQ(vistalBanner, NI::dictionaryNetworks().at(21).get());
  // Key 21 does exist, but it holds a banner, so asking for a rewarded adapter fails on the type.
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((NI::GetAdNetwork<BT, RewardedBase>(BT::Vistal)), nullptr);
  EXPECT_EQ((NI::GetAdNetwork<RT, RewardedBase>(RT(0))), nullptr);  // key 0 holds an interstitial
  EXPECT_EQ((NI::GetAdNetwork<RT, RewardedBase>(RT(99))), nullptr);  // no such key
  EXPECT_EQ((NI::GetAdNetwork<IT, InterstitialBase>(IT::OrvaneAds)), nullptr);
  // One object per network and kind.
  EXPECT_NE(static_cast<void*>(NI::GetAdNetwork<IT, InterstitialBase>(IT::Admob)),
            static_cast<void*>(NI::GetAdNetwork<RT, RewardedBase>(RT::Admob)));
  EXPECT_EQ(vistalBanner->GetAdPosition<int>(NetworkType::BannerPosition::Bottom_Left), 5);
}

// The third argument is the kind: 0 interstitial, 1 rewarded, 2 banner, 3 native. A call succeeds
// when the key is not in the list yet and its adapter is of that kind. Success adds the key; a
// refusal changes neither the list nor the journal.
TEST_F(Networks, InitializeAdRunsOnceAndOnlyForItsOwnKind) {
  start();  // the configuration the ids come from
  // The default configuration starts on demand, so the controller has not filled the registry
  // during the scene load; had it done so, this call would be refused.
  ASSERT_TRUE(OrvaneAdsData::InitializeAdNetworks());
  journal().lines.clear();
  struct Case {
    const char* name;
    std::function<bool(std::vector<int>&)> call;
    bool result;
    Lines journal;
    Lines infos;
  };
  // Consent shows in the journal as its number: Granted is 0, Revoked 1 and Default 2.
  const auto granted = NetworkType::Consent::Granted;
  using NI = NetworkInitialization;
  // One list runs through the whole table, so the order of the cases matters: "again" fails
  // because the case before it added key 0.
  std::vector<int> list;
  const std::vector<Case> cases = {
      {"first AdMob interstitial", [&](auto& l) { return NI::InitializeAd(IT::Admob, l, 0, granted); }, true,
       {"Admob.Interstitial.Initialize(am-i,,0)"}, {"Admob Interstitial Initialized"}},
      {"again", [&](auto& l) { return NI::InitializeAd(IT::Admob, l, 0, granted); }, false, {}, {}},
      {"house interstitial", [&](auto& l) { return NI::InitializeAd(IT::OrvaneAds, l, 0, granted); }, false, {}, {}},
      {"unknown kind", [&](auto& l) { return NI::InitializeAd(IT::Vistal, l, 7, granted); }, false, {}, {}},
      {"interstitial key as rewarded", [&](auto& l) { return NI::InitializeAd(IT::Vistal, l, 1, granted); }, false,
       {}, {}},
      {"Vistal rewarded gets the game id",
       [&](auto& l) { return NI::InitializeAd(RT::Vistal, l, 1, NetworkType::Consent::Revoked); }, true,
       {"Vistal.Rewarded.Initialize(,1234567,1)"}, {"Vistal Rewarded Initialized"}},
      {"Audience Network banner", [&](auto& l) { return NI::InitializeAd(BT::AudienceNetwork, l, 2, granted); }, true,
       {"AudienceNetwork.Banner.Initialize(an-b,)"}, {"AudienceNetwork Banner Initialized"}},
      {"native writes no line", [&](auto& l) { return NI::InitializeAd(NAT::Admob, l, 3, granted); }, true,
       {"Admob.Native.Initialize(am-n)"}, {}},
  };
  for (const auto& c : cases) {
    journal().lines.clear();
    hv::LogCapture log;
    EXPECT_EQ(c.call(list), c.result) << c.name;
    EXPECT_EQ(journal().lines, c.journal) << c.name;
    EXPECT_EQ(infos(log), c.infos) << c.name;
  }
  EXPECT_EQ(list, (std::vector<int>{0, 11, 22, 30}));  // one list serves here for every kind
}

// ---------------------------------------------------------------- ids and configuration

TEST_F(Networks, IdsGoToAdmobAndAudienceNetworkAndTheGameIdToVistal) {
  start();
  struct Case {
    int key;
    const char* id;
    const char* appId;
  };
  // In these rows a key yields a unit id or an app id, not both: key 10 gives "am-r" and no app
  // id, key 11 gives no id and "1234567". Keys that stand for no network, such as 31 and -1, give
  // two empty strings rather than an error.
  const std::vector<Case> cases = {
      {0, "am-i", ""},  {1, "", "1234567"}, {2, "an-i", ""},  {3, "", ""},     {10, "am-r", ""},
      {11, "", "1234567"}, {12, "an-r", ""}, {20, "am-b", ""}, {21, "", "1234567"}, {22, "an-b", ""},
      {30, "am-n", ""}, {31, "", ""},       {-1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrvaneAdsData::getId(IT(c.key)), c.id) << c.key;
    EXPECT_EQ(OrvaneAdsData::getAppId(BT(c.key)), c.appId) << c.key;  // the enum type does not matter, the key does
  }
  EXPECT_EQ(OrvaneAdsData::getId(IT::Vistal), "");
  EXPECT_EQ(OrvaneAdsData::getAppId(BT::Vistal), "1234567");
}

TEST(AdConfig, ANewAssetHasDefaultConsentAndAdmobTestUnits) {
  AdSequence a;
  EXPECT_EQ(a.consent, NetworkType::Consent::Default);
  EXPECT_EQ(a.adIds.admobIds.Interstitial, "ca-app-pub-3940256099942544/1033173712");
  EXPECT_EQ(a.adIds.admobIds.RewardedVideo, "ca-app-pub-3940256099942544/5224354917");
  EXPECT_FALSE(a.validateIconAd());
  a.sequence.resize(2);
  a.sequence[1].iconAd._enable = true;
  EXPECT_FALSE(a.validateIconAd());  // entry 0 alone decides
  a.sequence[0].iconAd._enable = true;
  EXPECT_TRUE(a.validateIconAd());
}

TEST(AdConfig, ValidateSequenceFindsANetworkInAnySequenceOrFailOver) {
  AdSequence a;
  // Two networks sit where a search that stops early would miss them: Vistal in the middle entry's
  // list, Audience Network in the last entry's fail-over.
  a.sequence.resize(3);
  a.sequence[0].interstitial = {{IT::Admob}, IT::Admob};
  a.sequence[1].interstitial = {{IT::Vistal, IT::Admob}, IT::Admob};
  a.sequence[2].interstitial = {{}, IT::AudienceNetwork};
  // The number 3 is also the value of the house interstitial's key, so a search that mixed the two
  // kinds would wrongly find OrvaneAds.
  a.sequence[2].rewarded = {{RT(3)}, RT(3)};  // a rewarded list never counts
  EXPECT_TRUE(a.validateSequence(IT::AudienceNetwork));  // only the last entry's fail-over
  EXPECT_TRUE(a.validateSequence(IT::Vistal));
  EXPECT_FALSE(a.validateSequence(IT::OrvaneAds));
  EXPECT_FALSE(AdSequence().validateSequence(IT::Admob));
}

TEST(AdConfig, IdsAndTheUnreadFieldsAreReadAndCheckedToo) {
  std::string error;
  auto a = AdSequence::Parse(std::string("{\"GameName\": \"Harvona\", \"PackageName\": \"games.harvona\", "
                                         "\"platform\": \"Apple\", \"_interstitial\": \"house\", ") +
                                 kIds + "}",
                             error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->GameName, "Harvona");
  EXPECT_EQ(a->platform, NetworkType::Platforms::Apple);
  EXPECT_EQ(a->_interstitial, "house");
  EXPECT_EQ(a->adIds.admobIds.Native, "am-n");
  EXPECT_EQ(a->adIds.audienceNetworkIds.Banner, "an-b");
  EXPECT_EQ(a->adIds.vistalAdsIds.RewardedPlacementID, "vr");
  // An id record left out keeps its defaults.
  auto b = AdSequence::Parse(R"({"adIds": {"vistalAdsIds": {"AppId": "7654321"}}})", error);
  ASSERT_TRUE(b) << error;
  EXPECT_EQ(b->adIds.admobIds.Banner, "ca-app-pub-3940256099942544/6300978111");

  const std::vector<std::pair<const char*, const char*>> bad = {
      {R"({"adIds": {"admobIds": {"Interstitial": 5}}})", "adIds.admobIds.Interstitial: expected a string"},
      {R"({"adIds": {"unityIds": {}}})", "adIds.unityIds: unknown key"},
      {R"({"adIds": {"vistalAdsIds": {"GameId": "1"}}})", "adIds.vistalAdsIds.GameId: unknown key"},
      {R"({"platform": "Windows"})", "platform: 'Windows' is not a Platforms"},
  };
  for (const auto& [text, mentions] : bad) {
    EXPECT_FALSE(AdSequence::Parse(text, error)) << text;
    EXPECT_NE(error.find(mentions), std::string::npos) << error;
  }
}

TEST_F(Networks, TheShippedConfigurationWalksThreeNetworksWithRealIds) {
  w->resources.setRoot(testing_support::contentDir() + "/resources");
  AdSequence::BindResources(w->resources);
  const AdSequence& a = AdSequence::Instance();
  // Instance() hands out an object even when the file cannot be read, so this check is what tells
  // the real configuration from the fallback.
  ASSERT_TRUE(AdSequence::Loaded());
  ASSERT_GE(a.sequence.size(), 2u);
  for (const auto& e : a.sequence) {
    std::set<int> networks;
    for (auto m : e.interstitial.sequence) networks.insert(int(m));
    networks.insert(int(e.interstitial.failOver));
    EXPECT_EQ(networks, (std::set<int>{0, 1, 2}));
    std::set<int> rewarded;
    for (auto m : e.rewarded.sequence) rewarded.insert(int(m));
    rewarded.insert(int(e.rewarded.failOver));
    EXPECT_EQ(rewarded, (std::set<int>{10, 11, 12}));
    ASSERT_FALSE(e.banner.sequence.empty());
  }
  EXPECT_TRUE(a.adIds.admobIds.Interstitial.starts_with("ca-app-pub-3940256099942544/"));
  for (const std::string& id : {a.adIds.audienceNetworkIds.Interstitial, a.adIds.audienceNetworkIds.Banner,
                                a.adIds.audienceNetworkIds.RewardedVideo}) {
    // The expected form is 16 digits, an underscore and 16 more digits, hence 33 characters with
    // the underscore at index 16. Comparing the first 16 characters across the three units checks
    // that they belong together.
    ASSERT_EQ(id.size(), 33u) << id;
    EXPECT_EQ(id[16], '_') << id;
    EXPECT_EQ(id.find_first_not_of("0123456789_"), std::string::npos) << id;
    EXPECT_EQ(id.substr(0, 16), a.adIds.audienceNetworkIds.Interstitial.substr(0, 16)) << "one app id";
  }
  EXPECT_EQ(a.adIds.vistalAdsIds.AppId.size(), 7u);
  EXPECT_EQ(a.adIds.vistalAdsIds.AppId.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_FALSE(a.adIds.vistalAdsIds.RewardedPlacementID.empty());
}

TEST_F(Networks, TheUtilityOperationsOpenLinksAndCopyTheHouseTemplate) {
  start();
  AdSequence::OpenUrl("https://example.com/a");
  AdSequence::GoToDoc();
  Lines opened;
  for (const auto& r : w->services.requests())
    if (r.kind == "openUrl") opened.push_back(r.detail);
  EXPECT_EQ(opened, (Lines{"https://example.com/a", AdSequence::docUrl}));
  auto& parent = w->createObject("Canvas");
  hv::SceneObject* copy = AdSequence::CreateInterstitial(parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), &parent);
}

// ---------------------------------------------------------------- initialisation chain

TEST_F(Networks, AutoStartLogsTheChainInOrderAndInitialisesEachNetworkOncePerKind) {
  // The capture starts before the scene load because an Auto configuration initialises during it,
  // and its lines would otherwise be lost.
  hv::LogCapture log;
  OrvaneAdsMediation& m = start(config(R"("Init": "Auto", "logType": "Full", "consent": "Revoked")"));
  ASSERT_TRUE(m.isInitialized());
  // Kinds come in the order interstitial, rewarded, banner; within a kind, entry 0's list comes
  // first and its fail-over after it. Entry 1 adds no line: AdMob is already initialised and its
  // other fail-overs have no adapter. The file's Revoked consent is replaced, so the chain opens
  // with Default.
  EXPECT_EQ(infos(log), (Lines{"Consent Default", "InitializeAdNetworks Initialized",
                               "Vistal Interstitial Initialized", "Admob Interstitial Initialized",
                               "AudienceNetwork Interstitial Initialized", "Vistal Rewarded Initialized",
                               "Admob Rewarded Initialized", "AudienceNetwork Rewarded Initialized",
                               "Vistal Banner Initialized", "Admob Banner Initialized",
                               "AudienceNetwork Banner Initialized", "InitializeAds Initialized",
                               "Orvane Initialized"}));
  EXPECT_EQ(m.initializedInterstitialAds(), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(m.initializedRewardedAds(), (std::vector<int>{11, 10, 12}));
  EXPECT_EQ(m.initializedBannerAds(), (std::vector<int>{21, 20, 22}));
  EXPECT_EQ(m.initializedNativeAds(), (std::vector<int>{30}));
  // The consent of the moment (Default, written just before) reaches every adapter.
  int withDefault = 0;
  for (const auto& l : journal().lines) withDefault += l.ends_with(",2)");
  EXPECT_EQ(withDefault, 6);

  log.clear();
  journal().lines.clear();
  m.GrantConsent();
  EXPECT_EQ(infos(log), Lines{"Consent Granted"});
  EXPECT_TRUE(journal().lines.empty());  // initialised networks keep the consent they had
}

TEST_F(Networks, ASecondStartIsOneErrorAndGoesNoFurther) {
  OrvaneAdsMediation& m = started();
  ASSERT_TRUE(m.isInitialized());
  hv::LogCapture log;
  m.Initialize();
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(infos(log).empty());
  EXPECT_TRUE(journal().lines.empty());  // nothing initialised again

  // A duplicate controller of an Auto configuration: its consent still lands, the rest is refused.
  AdSequence::Instance().Init = NetworkType::InitializiationType::Auto;
  AdSequence::Instance().consent = NetworkType::Consent::Granted;
  log.clear();
  // The second controller comes to life with this scene. Its automatic start records the default
  // consent first, then its initialisation is refused, which gives the one info line and the one
  // error checked below.
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Ads2", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})",
                         "Menu"));
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Default);
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(infos(log), Lines{"Consent Default"});
  w.stepFrames(1);
  EXPECT_EQ(OrvaneAdsMediation::Instance(), &m);

  // One preload per scene load: neither refusal subscribed again.
  journal().lines.clear();
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Next"));
  w.stepFrames(1);
  int loads = 0;
  // One adapter's line stands for the whole preload: a second subscription would make this count
  // 2.
  for (const auto& l : journal().lines) loads += l == "Admob.Interstitial.LoadAd";
  EXPECT_EQ(loads, 1);
}

TEST_F(Networks, EverySceneLoadPreloadsInterstitialsThenRewardedInListOrder) {
  OrvaneAdsMediation& m = started();
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Next"));
  w.stepFrames(1);
  // The order follows the lists of initialised networks: Vistal, AdMob, Audience Network for
  // interstitials, then the same for rewarded. Banners and native ads are missing because they
  // load when they are shown.
  EXPECT_EQ(journal().lines, (Lines{"Vistal.Interstitial.LoadAd", "Admob.Interstitial.LoadAd",
                                    "AudienceNetwork.Interstitial.LoadAd", "Vistal.Rewarded.LoadAd",
                                    "Admob.Rewarded.LoadAd", "AudienceNetwork.Rewarded.LoadAd"}));
  journal().lines.clear();
  m.LoadAds();
  EXPECT_EQ(journal().lines.size(), 6u);
}

TEST_F(Networks, AbsentNetworksAreSkippedWhereverTheyAreNamed) {
  // Only AdMob is built in, as in the game today.
  StandInNetworks onlyAdmob({"Orvane.Adpater.Admob.AdmobInterstitial", "Orvane.Adpater.Admob.AdmobRewarded",
                             "Orvane.Adpater.Admob.AdmobBanner", "Orvane.Adpater.Admob.AdmobNativeAd"});
  for (const auto& full : StandInNetworks::allNames())
    if (full.find(".Admob.") == std::string::npos) Validator::Unregister(full);
  // Building onlyAdmob emptied the journal, switches included, so this one must be set afterwards.
  journal().loaded["Admob.Interstitial"] = true;
  hv::LogCapture log;
  OrvaneAdsMediation& m = start();
  m.Initialize();
  EXPECT_FALSE(AdSequence::ValidateVistalAds());
  EXPECT_FALSE(AdSequence::ValidateAudienceNetwork());
  EXPECT_TRUE(AdSequence::ValidateAdmob());
  EXPECT_EQ(m.initializedInterstitialAds(), (std::vector<int>{0}));
  EXPECT_EQ(m.initializedBannerAds(), (std::vector<int>{20}));
  journal().lines.clear();
  m.ShowInterstitialAd(0);
  EXPECT_EQ(journal().lines, (Lines{"Admob.Interstitial.isAdLoaded", "Admob.Interstitial.ShowAd"}));
  journal().lines.clear();
  m.ShowBanner(0);  // its first banner network is Vistal: nothing is asked
  m.HideBanner();
  EXPECT_TRUE(journal().lines.empty());
  EXPECT_FALSE(m.ShowingBanner());
  EXPECT_TRUE(log.errors().empty());
}

// ---------------------------------------------------------------- show walks

TEST_F(Networks, InterstitialAndRewardedWalksShowTheFirstLoadedNetwork) {
  struct Case {
    const char* name;
    std::vector<std::string> loaded;  // networks holding an ad
    int sceneId;
    Lines asked;  // per kind, with "K" standing for Interstitial or Rewarded
  };
  // Vistal and AdMob form entry 0's list and Audience Network is its fail-over. A network without
  // an ad is asked and passed over; the first that has one is shown and ends the walk. With AdMob
  // alone loaded, that makes two questions and one ShowAd, and Audience Network is not asked.
  const std::vector<Case> cases = {
      {"only AdMob loaded", {"Admob"}, 0, {"Vistal.K.isAdLoaded", "Admob.K.isAdLoaded", "Admob.K.ShowAd"}},
      {"none loaded", {}, 0,
       {"Vistal.K.isAdLoaded", "Admob.K.isAdLoaded", "AudienceNetwork.K.isAdLoaded"}},
      {"first wins", {"Vistal", "Admob", "AudienceNetwork"}, 0, {"Vistal.K.isAdLoaded", "Vistal.K.ShowAd"}},
      {"fail-over serves", {"AudienceNetwork"}, 0,
       {"Vistal.K.isAdLoaded", "Admob.K.isAdLoaded", "AudienceNetwork.K.isAdLoaded", "AudienceNetwork.K.ShowAd"}},
      // Entry 1's fail-overs find no adapter of their kind: counted as not loaded.
      {"fail-over without adapter", {"Vistal", "AudienceNetwork"}, 1, {"Admob.K.isAdLoaded"}},
  };
  OrvaneAdsMediation& m = started();
  // Both kinds can share the table because their lists match. In entry 1 the fail-overs miss for
  // different reasons: interstitial key 3 has an empty slot, while rewarded key 0 holds an adapter
  // of the wrong kind.
  for (const char* kind : {"Interstitial", "Rewarded"}) {
    for (const auto& c : cases) {
      journal().loaded.clear();
      for (const auto& n : c.loaded) journal().loaded[n + "." + kind] = true;
      journal().lines.clear();
      hv::LogCapture log;
      if (std::string(kind) == "Interstitial")
        m.ShowInterstitialAd(c.sceneId);
      else
        m.ShowRewardedAd(c.sceneId);
      Lines expected;
      // The entry is copied so that the table can serve the second kind too. ".K." is three
      // characters, so "Vistal.K.isAdLoaded" becomes "Vistal.Rewarded.isAdLoaded"; an entry
      // without ".K." would make replace throw.
      for (std::string l : c.asked) expected.push_back(l.replace(l.find(".K."), 3, "." + std::string(kind) + "."));
      EXPECT_EQ(journal().lines, expected) << kind << ": " << c.name;
      EXPECT_TRUE(log.lines().empty()) << kind << ": " << c.name;
      EXPECT_EQ(m.SceneId(), c.sceneId);
    }
  }
}

TEST_F(Networks, BannersAskTheFirstNetworkOnlyAndTheFailOverWhenTheSequenceIsEmpty) {
  OrvaneAdsMediation& m = started();
  m.HideBanner();  // no banner chosen yet: nothing to hide
  // Unlike the full-screen walks, a banner is not asked whether it is loaded: LoadAd goes straight
  // to the chosen network, and a repeated show repeats the request.
  m.ShowBanner(0);
  m.ShowBanner(0);
  EXPECT_FALSE(m.ShowingBanner());
  m.HideBanner();
  // The arguments are size and position as numbers: Banner is 0 and Top_Left is 2. HideBanner goes
  // to the network the last show chose.
  EXPECT_EQ(journal().lines, (Lines{"Vistal.Banner.LoadAd(0,2)", "Vistal.Banner.LoadAd(0,2)", "Vistal.Banner.HideAd"}));
  journal().lines.clear();
  m.ShowBanner(1);
  EXPECT_TRUE(m.ShowingBanner());
  m.HideBanner();
  EXPECT_TRUE(m.ShowingBanner());
  EXPECT_EQ(journal().lines, (Lines{"Admob.Banner.LoadAd(1,4)", "Admob.Banner.HideAd"}));

}

TEST_F(Networks, NativeAdsGoToTheEntrysNetworkOnlyWhereEnabled) {
  OrvaneAdsMediation& m = started();
  auto& panel = w->createObject("Panel");
  // Moves the scene id to 1, so that the native request for entry 0 would be noticed if it moved
  // the id back.
  m.ShowRewardedAd(1);
  m.ShowNativeAd(0, &panel, nullptr, nullptr, nullptr, nullptr);  // entry 0: native off
  m.HideNativeAd();
  EXPECT_EQ(m.SceneId(), 1);
  // Entry 1's rewarded list has AdMob alone and its fail-over finds no rewarded adapter, hence a
  // single question.
  EXPECT_EQ(journal().lines, Lines{"Admob.Rewarded.isAdLoaded"});
  journal().lines.clear();
  m.ShowRewardedAd(0);
  m.ShowNativeAd(1, &panel, nullptr, nullptr, nullptr, nullptr);
  m.HideNativeAd();
  EXPECT_EQ(m.SceneId(), 1);
  EXPECT_EQ(journal().lines, (Lines{"Vistal.Rewarded.isAdLoaded", "Admob.Rewarded.isAdLoaded",
                                    "AudienceNetwork.Rewarded.isAdLoaded", "Admob.Native.LoadAd(Panel)",
                                    "Admob.Native.HideAd"}));
}

// ---------------------------------------------------------------- rewarded notifications

TEST_F(Networks, RewardedNotificationsReachTheGameAndTheControllerIsTheOnlyCompletionListener) {
  int stale = 0;
  // Added before the controller starts, to an event that is a static member and so outlives any
  // controller. Starting clears whatever was subscribed, so this handler must stay at zero calls.
  RewardedBase::OnAdCompleted.add([&] { ++stale; });
  OrvaneAdsMediation& m = started();
  Lines got;
  m.OnRewardedAdLoaded.add([&] { got.push_back("loaded"); });
  m.OnRewardedAdCompleted.add([&] { got.push_back("completed"); });
  m.OnRewardedAdCompleted.add([&] { got.push_back("completed again"); });
  RewardedBase::OnAdLoaded.raise();
  RewardedBase::OnAdCompleted.raise();
  EXPECT_EQ(got, (Lines{"loaded", "completed", "completed again"}));
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(RewardedBase::OnAdCompleted.count(), 1u);

  // Once the controller is gone its handlers are dropped, not called.
  w->destroy(*w->find("Ads"));
  w.stepFrames(1);
  got.clear();
  RewardedBase::OnAdCompleted.raise();
  EXPECT_TRUE(got.empty());
}

// ---------------------------------------------------------------- main loop

TEST_F(Networks, EventsPostedFromSdkThreadsRunOnTheMainLoopWhileTheirAdapterLives) {
  start();
  ASSERT_TRUE(MainLoop::bound());
  const auto mainThread = std::this_thread::get_id();
  // The two pointers stand for adapters: a posted call runs only if its owner is still alive when
  // its turn comes.
  auto life = std::make_shared<int>(0);
  auto gone = std::make_shared<int>(0);
  Lines ran;
  bool onMain = true;
  std::thread sdk([&] {
    MainLoop::post(life, [&] {
      ran.push_back("live");
      onMain = onMain && std::this_thread::get_id() == mainThread;
    });
    MainLoop::post(gone, [&] { ran.push_back("gone"); });
  });
  sdk.join();
  // Dropped after posting but before the frame, so this owner was alive when the call was queued
  // and is gone when it comes to run. It also shows that the queue does not keep an owner alive.
  gone.reset();
  EXPECT_TRUE(ran.empty());
  w.stepFrames(1);
  EXPECT_EQ(ran, Lines{"live"});
  EXPECT_TRUE(onMain);

  w->destroy(*w->find("Ads"));
  w.stepFrames(1);
  EXPECT_FALSE(MainLoop::bound());
  // The loop is unbound together with the controller, so a call posted now is dropped even though
  // its owner still lives.
  MainLoop::post(life, [&] { ran.push_back("late"); });
  w.stepFrames(1);
  EXPECT_EQ(ran, Lines{"live"});
}

}  // namespace
