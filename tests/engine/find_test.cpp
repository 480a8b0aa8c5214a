// Finding objects by name, tag, type and path.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/probes.h"
#include "support/test_world.h"

namespace {

using hv::SceneObject;
using testing_support::Marker;
using testing_support::objectAt;
using testing_support::TestWorld;

// Two "Panel"s (the second inactive), three "Row"s, an inactive tagged object,
// and one name ("Dup/Item") whose first full match is inactive.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "tag": "UI", "components": [{"type": "Marker", "id": 1}], "children": [
    {"name": "Panel", "children": [{"name": "Ok", "components": [{"type": "Marker", "id": 2}]}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "Ok", "components": [{"type": "Marker", "id": 3}]},
      {"name": "Cancel", "tag": "Player"}]},
    {"name": "Row"}, {"name": "Row", "children": [{"name": "Cell", "tag": "Cell"}]},
    {"name": "Row", "children": [{"name": "Cell", "tag": "Cell", "components": [{"type": "Marker", "id": 4}]}]}]},
  {"name": "Player", "tag": "Player"},
  {"name": "Hidden", "tag": "Player", "active": false, "components": [{"type": "Marker", "id": 5}]},
  {"name": "Dup", "active": false, "children": [{"name": "Item"}]},
  {"name": "Dup", "children": [{"name": "Item", "tag": "Found"}]}
]})";

class Find : public testing_support::ProbeTest {
protected:
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow. A failed load is reported, but the test body still runs.
  Find() { EXPECT_TRUE(w.loadText(kScene)); }
  TestWorld w;
};

std::vector<int> markerIds(const std::vector<Marker*>& ms) {
  std::vector<int> ids;
  for (auto* m : ms) ids.push_back(m->id);
  return ids;
}

TEST_F(Find, ByNameSeesActiveObjectsOnlyDepthFirst) {
  SceneObject* ok = w->find("Ok");
  ASSERT_NE(ok, nullptr);
  // Both objects named "Ok" carry a Marker, so the id tells them apart: 2 is under the active
  // Panel, 3 under the inactive one.
  EXPECT_EQ(ok->getComponent<Marker>()->id, 2);
  EXPECT_EQ(w->find("Cancel"), nullptr);  // under the inactive panel
  EXPECT_EQ(w->find("Hidden"), nullptr);
  ASSERT_NE(w->find("Cell"), nullptr);
  // Canvas's children are Panel, Panel, Row, Row, Row, so child(3) is the second Row, the first
  // one that has a Cell.
  EXPECT_EQ(w->find("Cell")->parent(), objectAt(w.world(), "Canvas").child(3));
  EXPECT_EQ(w->find("Nobody"), nullptr);
}

TEST_F(Find, ByNameWithSlashesIsAPathOfActiveObjects) {
  EXPECT_EQ(w->find("Canvas/Panel/Cancel"), nullptr);
  ASSERT_NE(w->find("Canvas/Panel/Ok"), nullptr);
  EXPECT_EQ(w->find("Canvas/Panel/Ok")->getComponent<Marker>()->id, 2);
  // The first full match is inactive; the active one further on is the answer.
  SceneObject* item = w->find("Dup/Item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->tag(), "Found");
}

TEST_F(Find, ByTagSeesActiveObjectsOnly) {
  ASSERT_NE(w->findWithTag("Player"), nullptr);
  EXPECT_EQ(w->findWithTag("Player")->name(), "Player");
  // Three objects carry this tag, but Hidden is inactive and Cancel sits under an inactive Panel,
  // which leaves the root named Player.
  EXPECT_EQ(w->findAllWithTag("Player"), std::vector<SceneObject*>{w->findWithTag("Player")});
  EXPECT_EQ(w->findAllWithTag("Cell").size(), 2u);
  EXPECT_EQ(w->findWithTag("NoSuchTag"), nullptr);
  // Canvas has a tag of its own, so the first object depth first without one is its first Panel.
  EXPECT_EQ(w->findWithTag("Untagged")->name(), "Panel");  // the default tag
}

TEST_F(Find, AllComponentsOfATypeOnActiveObjectsInTreeOrder) {
  // Marker 3 is missing because its Panel is inactive, and 5 because Hidden is.
  EXPECT_EQ(markerIds(w->findAll<Marker>()), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(w->findFirst<Marker>()->id, 1);
  // Swaps which markers count: Hidden brings in 5, while switching off Canvas takes 1, 2 and 4
  // away with the whole subtree.
  objectAt(w.world(), "Hidden").setActive(true);
  objectAt(w.world(), "Canvas").setActive(false);
  EXPECT_EQ(markerIds(w->findAll<Marker>()), (std::vector<int>{5}));
  EXPECT_TRUE(w->findAll<testing_support::FixedCounter>().empty());
  // Found through a base type too.
  EXPECT_EQ(w->findAll<hv::Component>().size(), 1u);
}

// "Untagged" in expectTag proves only that something was found, since many objects share it;
// expectMarker then pins down which one where the object has a Marker.
struct PathCase {
  const char* path;
  const char* expectTag;  // nullptr: nothing found
  int expectMarker;       // -1: do not check
};

// A segment without an index tries the siblings of that name until the rest of the path fits, so
// Row/Cell passes over the childless first Row. An index fixes one sibling, so Row[0]/Cell finds
// nothing.
TEST_F(Find, PathsIncludeInactiveObjectsAndBacktrack) {
  const PathCase cases[] = {
      {"Canvas", "UI", 1},
      {"Canvas/Panel/Ok", "Untagged", 2},
      {"Canvas/Panel/Cancel", "Player", -1},  // the first Panel has no Cancel: backtrack
      {"Canvas/Panel[1]/Ok", "Untagged", 3},  // index counts objects of that name
      {"Canvas/Panel[0]/Cancel", nullptr, -1},
      {"Canvas/Panel[2]", nullptr, -1},
      {"Canvas/Row[2]", "Untagged", -1},
      {"Canvas/Row[2]/Cell", "Cell", 4},
      {"Canvas/Row/Cell", "Cell", -1},  // the first Row with a Cell
      {"Canvas/Row[0]/Cell", nullptr, -1},
      {"Canvas/Row[3]", nullptr, -1},
      {"Hidden", "Player", 5},
      {"Dup/Item", "Untagged", -1},  // first full match, active or not
      {"Dup[1]/Item", "Found", -1},
      {"Canvas/", nullptr, -1},
      {"/Canvas", nullptr, -1},
      {"", nullptr, -1},
      {"Canvas//Row", nullptr, -1},
      {"Canvas/Nope", nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SceneObject* o = w->findPath(c.path);
    if (!c.expectTag) {
      EXPECT_EQ(o, nullptr);
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tag(), c.expectTag);
    if (c.expectMarker >= 0) {
      ASSERT_NE(o->getComponent<Marker>(), nullptr);
      EXPECT_EQ(o->getComponent<Marker>()->id, c.expectMarker);
    }
  }
  // Both Cells have the same tag, so the table cannot tell which one Row/Cell found. Comparing
  // pointers shows that it is the one in the second Row.
  EXPECT_EQ(w->findPath("Canvas/Row[1]/Cell"), w->findPath("Canvas/Row/Cell"));
}

TEST_F(Find, EveryObjectsPathLeadsBackToIt) {
  int count = 0;
  w->forEachObject(
      [&](SceneObject& o) {
        ++count;
        EXPECT_EQ(w->findPath(o.path()), &o) << o.path();
      },
      true);
  // Canvas and its descendants make 11, Player and Hidden 2, and the two Dups with their Items 4.
  // The total proves that the walk reached inactive objects too, so their paths were checked as
  // well.
  EXPECT_EQ(count, 17);
  EXPECT_EQ(objectAt(w.world(), "Canvas/Panel[1]/Ok").path(), "Canvas/Panel[1]/Ok");
  // The index is needed for the way back: a bare "Dup" would lead to the first, inactive one.
  EXPECT_EQ(objectAt(w.world(), "Dup[1]").path(), "Dup[1]");
}

TEST_F(Find, RelativePathsFromAnObject) {
  SceneObject& canvas = objectAt(w.world(), "Canvas");
  ASSERT_NE(canvas.find("Row[2]/Cell"), nullptr);
  EXPECT_EQ(canvas.find("Row[2]/Cell")->getComponent<Marker>()->id, 4);
  // Cancel is under the second, inactive Panel, so a relative search also backtracks and includes
  // inactive objects.
  EXPECT_EQ(canvas.find("Panel/Cancel")->tag(), "Player");
  EXPECT_EQ(canvas.find("Canvas"), nullptr);  // relative: not the object itself
}

TEST_F(Find, KeptObjectsAreSearchedAfterTheScene) {
  // Shares name and tag with a root of the scene, so the checks below depend on which of the two
  // is searched first.
  SceneObject& extra = w->createObject("Player");
  extra.setTag("Player");
  w->keepAcrossLoads(extra);
  EXPECT_EQ(w->findAllWithTag("Player").size(), 2u);
  EXPECT_NE(w->find("Player"), &extra);
  // Loading replaces the scene's own Player, leaving the kept object as the only match for both
  // kinds of lookup.
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Elsewhere"}]})", "Elsewhere"));
  EXPECT_EQ(w->find("Player"), &extra);
  EXPECT_EQ(w->findPath("Player"), &extra);
}

}  // namespace
