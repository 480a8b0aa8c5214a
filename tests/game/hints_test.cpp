// First-time hints against saved progress: which stored values count as shown,
// and a level scene without a farmer, where no moment ever comes.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "game/level/hints.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "support/test_world.h"

using nlohmann::json;
using testing_support::TestWorld;

namespace {

// Runs a Hints component inside the shared fixture level and compares its card and its saved marks
// with what the stored progress calls for. The scene builder adds the card, the notice object and,
// on request, a TractorEntry on the farmer; load puts that scene into a world, and two small
// readers look the card up by its scene path. Saved marks have to be written before the scene is
// loaded, because the checks already judge its first two frames.
json hintsScene(bool withFarmer) {
  json scene = level_fixture::scene();
  auto& objects = scene["objects"];
  objects.push_back({{"name", "DoorButton"}, {"active", false}});
  objects.push_back({{"name", "Dim"}, {"active", false}});
  objects.push_back({{"name", "Point"}});
  objects.push_back({{"name", "Notice"}, {"active", false}});
  objects.push_back({{"name", "Hints"},
                     {"components", {{{"type", "Hints"}, {"panel", "Hints/Card"}, {"label", "Hints/Card/Label"},
                                      {"notice", "Notice"},
                                      {"texts", {"walk", "get in", "couple", "field", "park", "arrow"}}}}},
                     {"children", {{{"name", "Card"}, {"active", false},
                                    {"children", {{{"name", "Label"}, {"components", {{{"type", "Text"}}}}}}}}}}});
  // The fixture's Farmer has no components, so this entry is the only difference between the two
  // variants. The single Point object serves all four tractors, hence its name four times.
  if (withFarmer)
    for (auto& o : objects)
      if (o["name"] == "Farmer")
        o["components"] = {{{"type", "TractorEntry"},
                            {"doorBtn", "DoorButton"},
                            {"dimAnim", "Dim"},
                            {"farmer", "Farmer"},
                            {"tractorArr", {"Tractors/Tractor0", "Tractors/Tractor1", "Tractors/Tractor2",
                                            "Tractors/Tractor3"}},
                            {"personPoint", {"Point", "Point", "Point", "Point"}}}};
  return scene;
}

// Null means that the scene text failed to load or that the object has no Hints component, so each
// test asserts the pointer before stepping. It points into w and must not outlive it.
harvona::Hints* load(TestWorld& w, bool withFarmer) {
  if (!w.loadText(hintsScene(withFarmer).dump(), "GamePlay")) return nullptr;
  return w->findPath("Hints")->getComponent<harvona::Hints>();
}
bool cardShows(TestWorld& w) { return w->findPath("Hints/Card")->activeInHierarchy(); }
std::string cardText(TestWorld& w) { return w->findPath("Hints/Card/Label")->getComponent<hv::Text>()->text; }

TEST(Hints, OnlyAStoredNonZeroCountsAsShown) {
  struct Case {
    const char* what;
    std::optional<int> stored;
    bool shows;
  } const cases[] = {
      {"never stored", std::nullopt, true},
      {"stored as not yet", 0, true},
      {"shown", 1, false},
      {"any other mark", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps the mark written by one case out of the next.
    TestWorld w;
    if (c.stored) w->prefs().setInt(harvona::keys::kHintWalk, *c.stored);
    harvona::Hints* hints = load(w, true);
    ASSERT_TRUE(hints);
    w.stepFrames(2);
    EXPECT_EQ(cardShows(w), c.shows);
    EXPECT_EQ(hints->showing, c.shows ? "hint_walk" : "");
    if (c.shows) {
      EXPECT_EQ(cardText(w), "walk");
      EXPECT_EQ(w->prefs().getInt(harvona::keys::kHintWalk), 1);
    } else {
      // The only case without a stored value expects the card, so the optional is filled whenever
      // this branch runs. A 7 must stay 7 and not be rewritten to 1.
      EXPECT_EQ(w->prefs().getInt(harvona::keys::kHintWalk), *c.stored);  // left as it was
    }
  }
}

// The life-lost note takes the card's place; the hint waits under it, its time
// standing still, and comes back when the note goes.
TEST(Hints, AHintWaitsWhileTheLevelsNoteShows) {
  TestWorld w;
  harvona::Hints* hints = load(w, true);
  ASSERT_TRUE(hints);
  w.stepFrames(2);
  ASSERT_TRUE(cardShows(w));
  w->findPath("Notice")->setActive(true);
  w.stepSeconds(10.0);  // longer than a hint stays
  EXPECT_FALSE(cardShows(w));
  // The hint stays current although its card is hidden, which is what lets it return below.
  EXPECT_EQ(hints->showing, "hint_walk");
  w->findPath("Notice")->setActive(false);
  w.stepFrames(1);
  EXPECT_TRUE(cardShows(w));
  EXPECT_EQ(cardText(w), "walk");
}

TEST(Hints, WithoutAFarmerNoMomentComesAndNothingIsLogged) {
  TestWorld w;
  // Capturing starts before the load, so errors raised while the scene is being built count too.
  hv::LogCapture log;
  harvona::Hints* hints = load(w, false);
  ASSERT_TRUE(hints);
  w.stepSeconds(10.0);
  EXPECT_FALSE(cardShows(w));
  EXPECT_EQ(hints->showing, "");
  // Asks for the key's presence, since reading a value could not tell a stored 0 from no entry.
  for (int h = 0; h < harvona::kHintCount; ++h)
    EXPECT_FALSE(w->prefs().hasKey(harvona::hintKey(static_cast<harvona::Hint>(h))));
  // The streamed message is evaluated only on failure, so front() is not reached on an empty list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

}  // namespace
