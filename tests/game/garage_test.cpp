// The garage built from its template: browsing, ownership, buying with coins,
// confirming the tractor and leaving, through its buttons and the back key.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/graphic.h"
#include "game/selection/garage.h"
#include "game/selection/mission_selection.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "packages/tween/position_tween.h"
#include "selection_scene.h"

using harvona::EnableRespectivePanel;
using harvona::Garrage;
namespace keys = harvona::keys;

namespace {

// Shared helpers for the garage tests, which find objects by their scene path. The label helpers
// dereference what they look up without a check, so a test must have asserted that the garage
// opened before it reads a price, a coin count or a model.
class Garage : public selection_scene::Fixture {
protected:
  // Panel number 2 is the garage and 3 the mission selection. A failed open gives null, so callers
  // assert the result before they use it.
  Garrage* openGarage() {
    if (!open(2)) return nullptr;
    return at("GaragePanel")->getComponent<Garrage>();
  }
  std::string priceText() { return at("GaragePanel/PriceBar/Price")->getComponent<hv::Text>()->text; }
  std::string coinText() { return at("GaragePanel/CoinBar/Coins")->getComponent<hv::Text>()->text; }
  // The one tractor model and specification card on show, or -1 (-2 for several).
  int shown(const char* group, const char* prefix) {
    int found = -1;
    // The scan goes on after the first hit so that overlapping objects are noticed. With 1 and 3
    // both visible, found runs -1, 1, -2, and a further hit keeps it at -2.
    for (int i = 0; i < 4; ++i)
      if (on(std::string("GaragePanel/") + group + "/" + prefix + std::to_string(i))) found = found == -1 ? i : -2;
    return found;
  }
  int model() { return shown("Showroom", "Tractor"); }
  int card() { return shown("Specs", "Spec"); }
};

TEST_F(Garage, OpeningResetsTheSelectionAndShowsTractorZeroInCameraMode) {
  seedFirstRun();
  // A stored choice other than 0 makes the later check for 0 prove that opening the garage rewrote
  // it.
  w->prefs().setInt(keys::kSelectedVehicle, 2);
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), 0);
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
  EXPECT_EQ(canvasMode(), 1);
  EXPECT_EQ(g->count, 0);
  EXPECT_EQ(model(), 0);
  EXPECT_EQ(card(), 0);
}

TEST_F(Garage, AMenuOpenedOnTheMissionSelectionKeepsTheStoredTractor) {
  seedFirstRun();
  w->prefs().setInt(keys::kSelectedVehicle, 2);
  // The counterpart of the test above: entering at panel 3 bypasses the garage, so its reset must
  // not run and the stored 2 survives.
  ASSERT_TRUE(open(3));
  EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), 2);
}

TEST_F(Garage, EachTractorShowsItsPriceOrOwnedWithTheMatchingButtons) {
  struct Case {
    int tractor;
    const char* price;
    bool owned;
  };
  seedFirstRun();
  ASSERT_TRUE(openGarage());
  for (Case c : {Case{0, "Owned", true}, Case{1, "18000", false}, Case{2, "27000", false}, Case{3, "50000", false}}) {
    ASSERT_TRUE(click("GaragePanel/Thumbnails/Select" + std::to_string(c.tractor)));
    // The price label and the buttons catch up on the next frame, not in the click itself, so one
    // frame must pass before they are read.
    w.stepFrames(1);
    EXPECT_EQ(model(), c.tractor);
    EXPECT_EQ(card(), c.tractor);
    EXPECT_EQ(priceText(), c.price) << c.tractor;
    EXPECT_EQ(on("GaragePanel/NextButton"), c.owned) << c.tractor;
    EXPECT_EQ(on("GaragePanel/BuyButton"), !c.owned) << c.tractor;
    EXPECT_EQ(on("GaragePanel/LockPicture"), !c.owned) << c.tractor;
  }
  // Tractor 0 is owned without any ownership key.
  EXPECT_FALSE(w->prefs().hasKey(keys::unlocked(0)));
}

// A tractor counts as owned when its flag equals its own index or its price is 0. Flag 1 therefore
// unlocks tractor 1 but not tractor 2, and tractor 3 needs no flag once its price is 0.
TEST_F(Garage, OwnershipComesFromTheFlagOrAFreePrice) {
  seedFirstRun();
  auto& p = w->prefs();
  p.setInt(keys::unlocked(1), 1);  // bought in an earlier run
  p.setInt(keys::unlocked(2), 1);  // a flag that does not hold its own index
  p.setInt(keys::tractorPrice(3), 0);
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->isOwned(0));
  EXPECT_TRUE(g->isOwned(1));
  EXPECT_FALSE(g->isOwned(2));
  EXPECT_TRUE(g->isOwned(3));
}

TEST_F(Garage, ArrowsWrapAroundBothEnds) {
  seedFirstRun();
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  ASSERT_TRUE(click("GaragePanel/LeftArrow"));
  EXPECT_EQ(g->count, 3);
  // The model changes within the click, before any frame runs, while the card is only checked
  // after a step.
  EXPECT_EQ(model(), 3);
  w.stepFrames(1);
  EXPECT_EQ(card(), 3);
  ASSERT_TRUE(click("GaragePanel/RightArrow"));
  EXPECT_EQ(g->count, 0);
  EXPECT_EQ(model(), 0);
  ASSERT_TRUE(click("GaragePanel/RightArrow"));
  EXPECT_EQ(model(), 1);
  // One click is counted for each of the three arrow presses, and opening the garage adds none.
  EXPECT_EQ(clicks(), 3);
}

struct BuyCase {
  const char* name;
  int coins;
  bool bought;
};

class GarageBuy : public Garage, public ::testing::WithParamInterface<BuyCase> {};

// Runs once per balance around the price of 27000. Exactly 27000 buys and leaves 0, while 26999 is
// refused and stays untouched.
TEST_P(GarageBuy, BuyingTractorTwoNeedsAtLeastItsPrice) {
  const BuyCase& c = GetParam();
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, c.coins);
  ASSERT_TRUE(openGarage());
  ASSERT_TRUE(click("GaragePanel/Thumbnails/Select2"));
  w.stepFrames(1);
  ASSERT_TRUE(click("GaragePanel/BuyButton"));
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), c.bought ? c.coins - 27000 : c.coins);
  // The key must be absent after a refusal, not merely hold another value.
  EXPECT_EQ(w->prefs().hasKey(keys::unlocked(2)), c.bought);
  EXPECT_EQ(on("GaragePanel/CashDialog"), !c.bought);
  EXPECT_EQ(model(), c.bought ? 2 : -1);  // the dialog hides every model
  w.stepFrames(1);
  EXPECT_EQ(priceText(), c.bought ? "Owned" : "27000");
  EXPECT_EQ(coinText(), std::to_string(w->prefs().getInt(keys::kTotalScore)));
  EXPECT_EQ(on("GaragePanel/NextButton"), c.bought);
  EXPECT_EQ(on("GaragePanel/LockPicture"), !c.bought);
  if (!c.bought) {
    ASSERT_TRUE(click("GaragePanel/CashDialog/Box/OkButton"));
    EXPECT_FALSE(on("GaragePanel/CashDialog"));
    // Closing the dialog brings the hidden model back at once, without a frame in between.
    EXPECT_EQ(model(), 2);
  }
}

// The name of each case becomes the suffix of its test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Coins, GarageBuy,
                         ::testing::Values(BuyCase{"exactlyThePrice", 27000, true}, BuyCase{"oneCoinShort", 26999, false},
                                           BuyCase{"more", 30000, true}, BuyCase{"none", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Garage, BuyChargesTheTractorOnShowEvenBeforeTheLabelsCatchUp) {
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, 100000);
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  // Calling the methods directly leaves no frame between them, so the labels still describe
  // tractor 0 when Buy runs. The charge has to come from the current selection: 100000 - 27000
  // leaves 73000.
  g->RightArrow();
  g->RightArrow();  // tractor 2, same frame
  g->Buy();
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 100000 - 27000);
  // The stored flag is the tractor's index, the value the ownership check compares against.
  EXPECT_EQ(w->prefs().getInt(keys::unlocked(2)), 2);
  // An owned tractor is never charged again.
  g->Buy();
  g->LeftArrow();
  g->LeftArrow();
  // Two steps left lead back to tractor 0, which is owned without a flag, so Buy must leave the
  // balance alone there too.
  g->Buy();
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 100000 - 27000);
}

TEST_F(Garage, NextConfirmsAnOwnedTractorAndOpensTheMissionSelection) {
  seedFirstRun();
  // Exactly the price of tractor 1, so the purchase further down succeeds.
  w->prefs().setInt(keys::kTotalScore, 18000);
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  ASSERT_TRUE(click("GaragePanel/RightArrow"));
  w.stepFrames(1);
  EXPECT_FALSE(click("GaragePanel/NextButton"));  // hidden while the tractor is not owned
  g->Next();                                      // and refused when called by name
  EXPECT_TRUE(on("GaragePanel"));
  EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), 0);

  ASSERT_TRUE(click("GaragePanel/BuyButton"));
  w.stepFrames(1);
  // Earlier presses have already raised the counter, so only the difference made by the Next
  // button is checked.
  const int before = clicks();
  ASSERT_TRUE(click("GaragePanel/NextButton"));
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), 1);
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
  EXPECT_FALSE(on("GaragePanel"));
  EXPECT_FALSE(g->enabled());
  // Reads each model's own active flag, since a hidden parent panel alone would not show that the
  // models were switched off.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(at("GaragePanel/Showroom/Tractor" + std::to_string(i))->activeSelf());
  EXPECT_TRUE(on("MissionSelectionPanel"));
  EXPECT_TRUE(at("MissionSelectionPanel")->getComponent<harvona::MissionSelection>()->isActiveAndEnabled());
  EXPECT_EQ(canvasMode(), 0);

  // Back from the mission selection: browsing starts at tractor 0 again.
  ASSERT_TRUE(click("MissionSelectionPanel/BackButton"));
  EXPECT_TRUE(g->isActiveAndEnabled());
  EXPECT_EQ(g->count, 0);
  EXPECT_EQ(model(), 0);
  // Coming back restarts browsing at 0 but keeps the confirmed tractor 1 in the preferences,
  // unlike the first opening, which resets it.
  EXPECT_EQ(w->prefs().getInt(keys::kSelectedVehicle), 1);
}

TEST_F(Garage, BackButtonAndBackKeyReturnToTheMainMenu) {
  // Both ways out must have the same effects, including a single counted click, so each pass seeds
  // and opens the garage again.
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "back key" : "back button");
    seedFirstRun();
    Garrage* g = openGarage();
    ASSERT_TRUE(g);
    // Marks the end of the ad calls made so far, so that only those caused by leaving are
    // inspected.
    const size_t before = adCalls().size();
    if (key)
      pressBack();
    else
      ASSERT_TRUE(click("GaragePanel/BackButton"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(on("GaragePanel"));
    EXPECT_FALSE(g->enabled());
    EXPECT_EQ(model(), -1);
    EXPECT_FALSE(at("GaragePanel/Showroom/Tractor0")->activeSelf());
    EXPECT_TRUE(on("MainMenuPanel"));
    EXPECT_TRUE(at("MainMenuPanel")->getComponent<harvona::Main_Menu>()->isActiveAndEnabled());
    EXPECT_EQ(canvasMode(), 0);
    for (const std::string& call : adCallsSince(before)) EXPECT_NE(call, "ShowInterstitialAd:0");  // no ads here
  }
}

TEST_F(Garage, TheCoinLabelFollowsTheBalanceEveryFrame) {
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, 120);
  ASSERT_TRUE(openGarage());
  EXPECT_EQ(coinText(), "120");
  // The balance changes behind the garage's back, with none of its methods called, so only a
  // per-frame refresh can update the label.
  w->prefs().setInt(keys::kTotalScore, 95000);
  w.stepFrames(1);
  EXPECT_EQ(coinText(), "95000");
}

TEST_F(Garage, TheOpeningTweenRemovesItselfAndLeavesTheShowroomInPlace) {
  seedFirstRun();
  ASSERT_TRUE(openGarage());
  hv::SceneObject* room = at("GaragePanel/Showroom");
  ASSERT_TRUE(room->getComponent<hv::tween::PositionTween>());
  EXPECT_LT(room->transform().localPosition().y, 0.0f);  // still rising
  // Long enough for the tween to finish. The showroom starts below 0 and must end at exactly 0.
  w.stepSeconds(0.7);
  EXPECT_FALSE(room->getComponent<hv::tween::PositionTween>());
  EXPECT_FLOAT_EQ(room->transform().localPosition().y, 0.0f);
  // With no tween left, asking again is harmless.
  at("GaragePanel")->getComponent<Garrage>()->OnDisableTween();
  w.stepFrames(1);
}

TEST_F(Garage, OnDisableTweenStopsATweenWhereItIs) {
  seedFirstRun();
  Garrage* g = openGarage();
  ASSERT_TRUE(g);
  hv::SceneObject* room = at("GaragePanel/Showroom");
  // Stops partway through the rise. The assertion on y below confirms that the tween had not yet
  // arrived, as otherwise stopping it would prove nothing.
  w.stepSeconds(0.2);
  const float y = room->transform().localPosition().y;
  ASSERT_LT(y, 0.0f);
  g->OnDisableTween();
  EXPECT_EQ(clicks(), 0);
  // Together with the first 0.2 seconds this makes 0.7, the time in which the undisturbed tween
  // reaches 0 in the test above. An unchanged y therefore shows that the motion really stopped.
  w.stepSeconds(0.5);
  EXPECT_FALSE(room->getComponent<hv::tween::PositionTween>());
  EXPECT_FLOAT_EQ(room->transform().localPosition().y, y);
}

TEST_F(Garage, EveryButtonOnShowCanBeTapped) {
  seedFirstRun();
  ASSERT_TRUE(openGarage());
  w.stepFrames(1);
  using V = std::vector<std::string>;
  // An empty list means that no button on show is blocked.
  EXPECT_EQ(unreachableButtons("GaragePanel"), V());
  ASSERT_TRUE(click("GaragePanel/RightArrow"));
  w.stepFrames(1);
  EXPECT_EQ(unreachableButtons("GaragePanel"), V());  // with the buy button
  // The not-enough-coins dialog covers the rest of the garage.
  ASSERT_TRUE(click("GaragePanel/BuyButton"));
  // The dialog appears only when coins are short, so this step relies on the seeded balance being
  // below the 18000 that tractor 1 costs.
  EXPECT_EQ(unreachableButtons("GaragePanel/CashDialog"), V());
  // The thumbnails must be blocked while the dialog is open, so that the selection cannot change
  // underneath it.
  EXPECT_FALSE(unreachableButtons("GaragePanel/Thumbnails").empty());
}

}  // namespace
