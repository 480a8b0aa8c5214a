// Sandbox behaviour settings: the JSON form, the command-line form, and the one
// clear error line (with nothing changed) for every kind of fault.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sdks/sandbox/behaviour.h"
#include "sdks/sandbox/sandbox.h"
#include "support/temp_dir.h"

namespace {

using namespace hv::sdks;

// Checks how settings text becomes Behaviour values, first in separate BehaviourTable objects and
// then through the shared Sandbox's settings file. Both the JSON and the command-line form return
// the number of settings applied, or an error that the tests search for a fragment. Faulty input
// is paired with a look at a banner latency that must still hold its default, which shows that a
// refused text is not applied in part.
TEST(SandboxSettings, JsonChangesOnlyTheKeysGivenAndStarMeansEveryFormat) {
  BehaviourTable t;
  const auto applied = t.apply(nlohmann::json::parse(R"({"AdMob": {"*": {"latency": 2}, "interstitial": {"fillRate": 0,
      "error": "Never"}}})"), "sandbox.json");
  ASSERT_TRUE(applied.ok()) << applied.error();
  // The count is of keys written, not of formats reached: the starred latency counts once, and
  // fillRate and error make three.
  EXPECT_EQ(*applied, 3);
  // Reading with "admob" what was written under "AdMob" shows that case does not matter in a
  // network's name.
  for (AdFormat f : kAdFormats) EXPECT_DOUBLE_EQ(t.get("admob", f).latency, 2.0) << formatName(f);
  EXPECT_DOUBLE_EQ(t.get("AdMob", AdFormat::Interstitial).fillRate, 0.0);
  EXPECT_EQ(t.get("AdMob", AdFormat::Interstitial).error, "Never");
  EXPECT_DOUBLE_EQ(t.get("AdMob", AdFormat::Rewarded).fillRate, 1.0);
  EXPECT_EQ(t.get("AdMob", AdFormat::Rewarded).error, Behaviour{}.error);
  // A network the JSON does not mention reads as the defaults.
  EXPECT_DOUBLE_EQ(t.get("Vistal", AdFormat::Rewarded).latency, Behaviour{}.latency);
}

TEST(SandboxSettings, BadJsonIsOneLineNamingTheKeyAndChangesNothing) {
  struct Case {
    const char* json;
    // A fragment of the expected error. Most rows include the path down to the faulty key.
    const char* says;
  };
  const Case cases[] = {
      {R"([1])", "sandbox.json: the settings must be an object"},
      {R"({"AdMob": 3})", "sandbox.json: AdMob: must be an object"},
      {R"({"AdMob": {"video": {}}})", "sandbox.json: AdMob.video: unknown ad format 'video'"},
      {R"({"AdMob": {"rewarded": {"latency": -1}}})", "sandbox.json: AdMob.rewarded.latency: latency must be"},
      {R"({"AdMob": {"rewarded": {"latency": "2"}}})", "sandbox.json: AdMob.rewarded.latency:"},
      {R"({"AdMob": {"banner": {"fillRate": 1.5}}})", "sandbox.json: AdMob.banner.fillRate: fillRate must be"},
      {R"({"AdMob": {"banner": {"error": 3}}})", "sandbox.json: AdMob.banner.error: error must be a text"},
      {R"({"AdMob": {"banner": {"seed": -2}}})", "sandbox.json: AdMob.banner.seed:"},
      {R"({"AdMob": {"banner": {"delay": 1}}})", "sandbox.json: AdMob.banner.delay: unknown key 'delay'"},
      // A fault late in the file keeps the good changes before it from applying.
      {R"({"AdMob": {"banner": {"latency": 9}, "native": {"fillRate": 2}}})", "AdMob.native.fillRate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    BehaviourTable t;
    const auto applied = t.apply(nlohmann::json::parse(c.json), "sandbox.json");
    ASSERT_FALSE(applied.ok());
    const std::string& error = applied.error();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // This matters most for the last row, where a latency of 9 comes before the fault in native.
    EXPECT_DOUBLE_EQ(t.get("AdMob", AdFormat::Banner).latency, Behaviour{}.latency);
  }
}

TEST(SandboxSettings, CommandLineForm) {
  BehaviourTable t;
  // Commas separate the settings, a value may contain a space, and the star works here as in JSON.
  const auto applied = t.applyOption("AdMob.interstitial.fillRate=0,AdMob.rewarded.latency=2,admob.*.error=Not today");
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(*applied, 3);
  EXPECT_DOUBLE_EQ(t.get("AdMob", AdFormat::Interstitial).fillRate, 0.0);
  EXPECT_DOUBLE_EQ(t.get("AdMob", AdFormat::Rewarded).latency, 2.0);
  EXPECT_EQ(t.get("AdMob", AdFormat::Native).error, "Not today");

  struct Case {
    const char* option;
    const char* says;
  };
  const Case bad[] = {
      {"AdMob.rewarded", "expected NETWORK.FORMAT.KEY=VALUE"},
      {"AdMob=1", "expected NETWORK.FORMAT.KEY=VALUE"},
      {".rewarded.latency=1", "expected NETWORK.FORMAT.KEY=VALUE"},
      {"AdMob.reward.latency=1", "unknown ad format 'reward'"},
      {"AdMob.rewarded.latency=soon", "latency must be a number"},
      {"AdMob.rewarded.speed=1", "unknown key 'speed'"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.option);
    BehaviourTable fresh;
    // A good setting goes in front of the bad one, so applying as it reads would leave the latency
    // at 7 and fail the last check.
    const auto applied = fresh.applyOption(std::string("AdMob.banner.latency=7,") + c.option);
    ASSERT_FALSE(applied.ok());
    const std::string& error = applied.error();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_DOUBLE_EQ(fresh.get("AdMob", AdFormat::Banner).latency, Behaviour{}.latency) << "applied in part";
  }
}

TEST(SandboxSettings, SettingsFile) {
  testing_support::TempDir dir("hv-sandbox");
  Sandbox& sandbox = Sandbox::instance();
  // There is no fixture here, so the test clears the shared sandbox itself before it starts and
  // again at the end.
  sandbox.reset();
  // A missing file counts as success with zero settings applied, unlike a file that exists but
  // can't be parsed.
  const auto none = sandbox.loadSettingsFile(dir.path() / "none.json");
  ASSERT_TRUE(none.ok()) << "a missing file keeps the defaults: " << none.error();
  EXPECT_EQ(*none, 0);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(dir.path() / "broken.json") << "{\"AdMob\": ";
  const std::string broken = sandbox.loadSettingsFile(dir.path() / "broken.json").error();
  EXPECT_NE(broken.find("broken.json: not valid JSON"), std::string::npos) << broken;
  std::ofstream(dir.path() / "good.json") << R"({"AdMob": {"rewarded": {"latency": 2}}})";
  EXPECT_TRUE(sandbox.loadSettingsFile(dir.path() / "good.json").ok());
  EXPECT_DOUBLE_EQ(sandbox.behaviour("AdMob", AdFormat::Rewarded).latency, 2.0);
  sandbox.reset();
}

}  // namespace
