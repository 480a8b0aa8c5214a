// Saved progress under a killed process and a hostile save: each change that
// belongs together lands whole, and values a save should never hold do no harm.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "engine/core/log.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/level/ui_script.h"
#include "game/selection/garage.h"
#include "game/selection/mission_selection.h"
#include "game/shell/main_menu.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "selection_scene.h"
#include "support/faulty_vfs.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace fs = std::filesystem;
namespace keys = harvona::keys;
using harvona::General;
using testing_support::KillRun;

namespace {

// Writes `values` to the store file at `file`, as an earlier run left them.
void writeSave(const fs::path& file, const std::function<void(hv::Preferences&)>& values) {
  // The store is opened for this call alone, so the values are in the file before a run opens it
  // again.
  auto prefs = hv::openSqlitePreferences(file);
  values(*prefs);
}

// Runs `change` in `world` on the store at `file`, killed at each of its writes in
// turn; `state` names what the file then holds, which must be `before` or `after`.
void expectWholeAtEveryKill(hv::World& world, const fs::path& file, const std::function<void()>& change,
                            const std::function<std::string(const hv::Preferences&)>& state) {
  int before = 0, after = 0;
  testing_support::killAtEveryWrite(
      file,
      [&](std::unique_ptr<hv::Preferences> prefs) {
        // The world owns the store it is given, so each run replaces the one before, and `change`
        // must reach its preferences through this world for its writes to be hit.
        world.setPreferences(std::move(prefs));
        change();
      },
      [&](hv::Preferences& reopened, const KillRun& run) {
        // The state is judged from the store opened again after the run, not from what the world
        // still holds in memory, because only the file survives a killed process.
        const std::string s = state(reopened);
        EXPECT_TRUE(s == "before" || s == "after") << s;
        // A run that met no kill has no excuse for "before"; without this check a change that
        // wrote nothing would pass as whole.
        if (!run.killed) {
          EXPECT_EQ(s, "after");
        }
        (s == "before" ? before : after) += 1;
      });
  EXPECT_GT(before, 0);  // kills did land before the change was in
  // A run without a kill gives one "after" by itself, so a second one means that a kill also
  // struck once the change was in.
  EXPECT_GT(after, 1);
}

// One mark for each level in order, with "-" for a key that is not there, so a lock never written
// is told apart from one saved as 0. An open level, a locked one and a missing key read "01-".
std::string lockList(const hv::Preferences& p) {
  std::string out;
  for (int level = 0; level < keys::kLevelCount; ++level)
    out += p.hasKey(keys::levelLock(level)) ? std::to_string(p.getInt(keys::levelLock(level))) : "-";
  return out;
}

int errorsMentioning(const hv::LogCapture& log, const std::string& text) {
  int n = 0;
  // Each line adds 0 or 1, so a line that has the text twice still counts once.
  for (const std::string& line : log.errors()) n += line.find(text) != std::string::npos;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- kills

TEST(SavedProgressKills, TheFirstRunSeedingLandsWholeOrNotAtAll) {
  testing_support::TempDir dir;
  const fs::path file = dir.path() / "prefs.sqlite3";
  // "FirstTime" other than 1 runs the seeding again over a player's progress.
  writeSave(file, [](hv::Preferences& p) {
    p.setInt(keys::kFirstTime, 2);
    p.setInt(keys::kTotalScore, 700);
    // Every lock is opened first, so the seeding has something visible to overwrite: a half-done
    // run shows as a mix of open and seeded locks.
    for (int level = 0; level < keys::kLevelCount; ++level) p.setInt(keys::levelLock(level), 0);
  });
  testing_support::TestWorld w;
  // The scene loads on the world's own preferences; the file is attached later, so nothing the
  // menu does while loading can touch it.
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "MainMenuPanel", "components": [{"type": "Main_Menu"}]}]})"));
  auto* menu = w->findPath("MainMenuPanel")->getComponent<harvona::Main_Menu>();
  ASSERT_NE(menu, nullptr);

  const std::string openLocks(keys::kLevelCount, '0');
  // 0 is an open level and 1 a locked one: seeding leaves the first level and one further on open.
  const std::string seededLocks = "0111111111111110111111111";
  expectWholeAtEveryKill(w.world(), file, [&] { menu->FirstTime(); }, [&](const hv::Preferences& p) -> std::string {
    // The coins must be the same before and after, so they are checked first and a loss is
    // reported under its own name.
    if (p.getInt(keys::kTotalScore) != 700) return "coins lost";
    // The missing price key matters here: with the old flag and open locks alone, a run that had
    // written only the prices would pass as "before".
    if (p.getInt(keys::kFirstTime) == 2 && lockList(p) == openLocks && !p.hasKey(keys::tractorPrice(1)))
      return "before";
    if (p.getInt(keys::kFirstTime) == 1 && lockList(p) == seededLocks && p.getInt(keys::tractorPrice(1)) == 18000 &&
        p.getInt(keys::tractorPrice(2)) == 27000 && p.getInt(keys::tractorPrice(3)) == 50000 &&
        p.getFloat(keys::kVolume) == 1.0f && p.getFloat(keys::kMusic) == 1.0f)
      return "after";
    // Any text other than "before" or "after" fails the check in expectWholeAtEveryKill, which
    // prints it, so the torn values show in the test's output.
    return "torn: FirstTime " + std::to_string(p.getInt(keys::kFirstTime)) + ", locks " + lockList(p);
  });
}

namespace {

class SavedPurchase : public selection_scene::Fixture {};

}  // namespace

TEST_F(SavedPurchase, ABuyLandsWholeOrNotAtAll) {
  testing_support::TempDir dir;
  const fs::path file = dir.path() / "prefs.sqlite3";
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, 20000);
  // The buy runs against the file, so the file needs the same keys as the world in which the
  // garage is opened.
  writeSave(file, [&](hv::Preferences& p) {
    for (const std::string& key : w->prefs().keys()) p.setInt(key, w->prefs().getInt(key));
  });
  ASSERT_TRUE(open(2));
  // The tractor is selected ahead of the kills, so that the buy button's writes are the only ones
  // under test.
  ASSERT_TRUE(click("GaragePanel/Thumbnails/Select1"));
  w.stepFrames(1);

  expectWholeAtEveryKill(w.world(), file, [&] { click("GaragePanel/BuyButton"); },
                         [](const hv::Preferences& p) -> std::string {
                           const int coins = p.getInt(keys::kTotalScore);
                           const bool owned = p.getInt(keys::unlocked(1)) == 1;
                           // The price is 18000, so 20000 coins become 2000. Coins gone without
                           // the tractor, or the tractor owned with the coins still there, match
                           // neither line and count as torn.
                           if (coins == 20000 && !owned) return "before";
                           if (coins == 2000 && owned) return "after";
                           return "torn: " + std::to_string(coins) + " coins, owned " + std::to_string(owned);
                         });
}

namespace {

class SavedLevel : public ::testing::Test {
protected:
  // These are statics that outlive the world, so a level played here would otherwise be the
  // current one in the next test.
  void TearDown() override {
    General::CurrentLevel = 0;
    harvona::EnableRespectivePanel::menuPanelNum = 0;
  }
  // The level and the tractor are set before the scene loads, so that its scripts start with them.
  // Each call loads the scene anew, so a pointer from an earlier call must not be used again; a
  // failed load returns null.
  harvona::UIScript* start(int level, int vehicle) {
    General::CurrentLevel = level;
    w->prefs().setInt(keys::kSelectedVehicle, vehicle);
    if (!w.loadText(level_fixture::text(), "GamePlay")) return nullptr;
    return harvona::UIScript::instance();
  }
  testing_support::TestWorld w;
};

}  // namespace

TEST_F(SavedLevel, ASuccessLandsWholeOrNotAtAll) {
  testing_support::TempDir dir;
  const fs::path file = dir.path() / "prefs.sqlite3";
  writeSave(file, [](hv::Preferences& p) {
    p.setInt(keys::kTotalScore, 1200);
    p.setInt(keys::levelLock(6), 1);
  });
  harvona::UIScript* ui = start(5, 0);
  ASSERT_NE(ui, nullptr);
  w.stepFrames(1);
  ui->SuccessFunction();
  // The reward is not paid by SuccessFunction itself but when the dialog opens, about a second
  // later. Stopping at 0.9 seconds leaves the payment for the 0.2 below, where the file is
  // attached and the kills strike.
  w.stepSeconds(0.9);

  expectWholeAtEveryKill(w.world(), file, [&] { w.stepSeconds(0.2); },  // the dialog opens, and pays
                         [](const hv::Preferences& p) -> std::string {
                           const int coins = p.getInt(keys::kTotalScore);
                           const int lock = p.getInt(keys::levelLock(6));
                           // Level 5 pays 600 and opens level 6, so 1200 coins and lock 1 must
                           // become 1800 and lock 0 in one step.
                           if (coins == 1200 && lock == 1) return "before";
                           if (coins == 1800 && lock == 0) return "after";
                           return "torn: " + std::to_string(coins) + " coins, lock " + std::to_string(lock);
                         });
}

// ---------------------------------------------------------------- hostile values

TEST_F(SavedLevel, ARewardOnTopOfAFullBalanceStaysAtTheMostCoinsThereAre) {
  struct Case {
    int before, after;
  };
  // INT_MAX - 600 lands exactly on the limit, and INT_MAX - 100 would overflow by 500 if the sum
  // were not capped. INT_MIN shows that only the top is capped: a negative balance gets its 600
  // and is not raised to zero.
  for (Case c : {Case{INT_MAX, INT_MAX}, Case{INT_MAX - 100, INT_MAX}, Case{INT_MAX - 600, INT_MAX},
                 Case{INT_MIN, INT_MIN + 600}}) {
    SCOPED_TRACE(c.before);
    harvona::UIScript* ui = start(5, 0);  // level 5 pays 600
    ASSERT_NE(ui, nullptr);
    w->prefs().setInt(keys::kTotalScore, c.before);
    w.stepFrames(1);
    ui->SuccessFunction();
    w.stepSeconds(1.05);
    EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), c.after);
    // The next level opens even where a full balance could not take a single coin.
    EXPECT_EQ(w->prefs().getInt(keys::levelLock(6)), 0);
  }
}

TEST_F(SavedPurchase, ANegativeSavedPriceIsRefusedWithOneLine) {
  // With -1 a plain "enough coins" test would pass and the buy would add a coin, giving 101; with
  // INT_MIN the subtraction itself would overflow.
  for (int price : {INT_MIN, -1}) {
    SCOPED_TRACE(price);
    seedFirstRun();
    // The bad price goes in after the seeding, which writes a price of its own under this key.
    w->prefs().setInt(keys::tractorPrice(1), price);
    w->prefs().setInt(keys::kTotalScore, 100);
    ASSERT_TRUE(open(2));
    ASSERT_TRUE(click("GaragePanel/Thumbnails/Select1"));
    w.stepFrames(1);
    hv::LogCapture log;
    auto* garage = at("GaragePanel")->getComponent<harvona::Garrage>();
    garage->Buy();
    EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 100);
    // The key must be absent, not merely 0: a refused buy writes nothing.
    EXPECT_FALSE(w->prefs().hasKey(keys::unlocked(1)));
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(errorsMentioning(log, std::to_string(price)), 1);
  }
}

TEST_F(SavedPurchase, APriceOfTheWholeBalanceStillBuys) {
  seedFirstRun();
  w->prefs().setInt(keys::tractorPrice(1), INT_MAX);
  // Price and balance are equal, so the comparison must let equality through, and the subtraction
  // ends at exactly 0.
  w->prefs().setInt(keys::kTotalScore, INT_MAX);
  ASSERT_TRUE(open(2));
  ASSERT_TRUE(click("GaragePanel/Thumbnails/Select1"));
  w.stepFrames(1);
  ASSERT_TRUE(click("GaragePanel/BuyButton"));
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 0);
  EXPECT_EQ(w->prefs().getInt(keys::unlocked(1)), 1);
}

TEST_F(SavedPurchase, ARewardedUnlockOfALevelThatDoesNotExistWritesNoKey) {
  // Levels count from 0, so kLevelCount is the first number past the end and catches a check that
  // is off by one.
  for (int level : {9999, -3, keys::kLevelCount}) {
    SCOPED_TRACE(level);
    seedFirstRun();
    ASSERT_TRUE(open(3));
    const std::vector<std::string> keysBefore = w->prefs().keys();
    hv::LogCapture log;
    // The level and the pending flag are set by hand, as a request for a rewarded unlock would
    // leave them, and the finished ad then acts on them.
    harvona::MissionSelection::num = level;
    harvona::MissionSelection::rewardPending = true;
    harvona::Orvane::OrvaneAdsMediation::Instance()->OnAdCompleted();
    // The lists hold key names, so what is proved is that no lock key was created for the missing
    // level.
    EXPECT_EQ(w->prefs().keys(), keysBefore);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(errorsMentioning(log, std::to_string(level)), 1);
  }
}

TEST_F(SavedLevel, ASavedTractorThatDoesNotExistIsReportedOnce) {
  for (int vehicle : {7, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(vehicle);
    // Capturing begins before the level loads, so the single error allowed below covers the whole
    // run, from loading to the payment.
    hv::LogCapture log;
    harvona::UIScript* ui = start(5, vehicle);
    ASSERT_NE(ui, nullptr);
    w.stepSeconds(5);  // past the tractor's freeze
    ui->SuccessFunction();
    w.stepSeconds(1.05);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(errorsMentioning(log, "\"SelectedVehicle\" is " + std::to_string(vehicle)), 1);
    EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), vehicle);  // the save is left as it is
  }
}
