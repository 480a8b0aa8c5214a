// The built-in driver's pieces: which levels it is asked for, the lanes it plans
// over a field, how it follows a path and holds the keys, and how a level it
// cannot finish is reported.
#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/app_args.h"
#include "app/autoplay/autoplay.h"
#include "app/autoplay/field_lanes.h"
#include "app/autoplay/hands.h"
#include "app/autoplay/path.h"
#include "app/autoplay/steering.h"
#include "engine/core/log.h"
#include "app/autoplay/sight.h"
#include "game/level/field_work.h"
#include "game/shell/shell.h"
#include "game/level/vehicle_entry.h"
#include "support/temp_content.h"

namespace ap = harvona::autoplay;

namespace {

using testing_support::parseAppArgs;

TEST(Autoplay, LevelListsAreReadAsAPlayerWritesThem) {
  struct Case {
    const char* text;
    std::vector<int> levels;
  };
  for (const Case& c : {Case{"7", {7}}, Case{"0-3", {0, 1, 2, 3}}, Case{"0,4,9-11", {0, 4, 9, 10, 11}},
                        Case{"24", {24}}, Case{"3-3", {3}}}) {
    std::string error;
    auto got = ap::parseLevels(c.text, error);
    ASSERT_TRUE(got) << c.text << ": " << error;
    EXPECT_EQ(*got, c.levels) << c.text;
  }
  std::string error;
  auto all = ap::parseLevels("all", error);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 25u);
  EXPECT_EQ(all->back(), 24);
  for (const char* bad : {"", "25", "3-1", "x", "1,,2", "-1", "0-", "100", "1, 2"}) {
    EXPECT_FALSE(ap::parseLevels(bad, error)) << bad;
    EXPECT_NE(error.find("--autoplay"), std::string::npos) << error;
  }
}

TEST(Autoplay, TheTractorIsChosenOnlyForTheBuiltInDriver) {
  std::string error;
  auto o = parseAppArgs({"--autoplay", "0-1", "--tractor", "3"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(*o->autoplay, (std::vector<int>{0, 1}));
  EXPECT_EQ(o->tractor, 3);
  EXPECT_EQ(parseAppArgs({"--autoplay", "5"}, error)->tractor, 0);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--tractor", "1"}, {"--autoplay", "0", "--tractor", "4"},
        {"--autoplay", "0", "--tractor", "-1"}, {"--autoplay", "0", "--tractor"}, {"--autoplay", "26"}}) {
    EXPECT_FALSE(parseAppArgs(bad, error)) << bad.back();
    EXPECT_FALSE(error.empty());
  }
}

// A field of 10 x 10 patches 2 m apart centred at (6, 70), as the levels lay them.
std::vector<glm::vec3> field(float cx = 6.0f, float cz = 70.0f) {
  std::vector<glm::vec3> out;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) out.push_back({cx + (c - 4.5f) * 2.0f, 0.0f, cz + (r - 4.5f) * 2.0f});
  return out;
}

TEST(Autoplay, LanesCoverEveryColumnWithTurnsTheTractorCanMake) {
  const ap::Implement implement{2.6f, 0.0f, 2.4f};
  const std::vector<glm::vec3> patches = field();
  const std::vector<glm::vec3> points = ap::planLanes(patches, {0, 0.8f, 0}, implement, 9.0f);
  // From the tractor, then a start and an end per lane.
  ASSERT_EQ(points.size(), 1u + 2u * 5u);
  EXPECT_EQ(points.front(), glm::vec3(0, 0.8f, 0));
  std::vector<float> lanes;
  for (size_t i = 1; i < points.size(); i += 2) {
    const glm::vec3 a = points[i], b = points[i + 1];
    EXPECT_FLOAT_EQ(a.x, b.x) << "a lane is straight";
    // Each lane runs in ahead of the field and out past it far enough for the
    // implement behind the tractor to cross the last row.
    const float from = std::min(a.z, b.z), to = std::max(a.z, b.z);
    EXPECT_LE(from, 60.0f - 0.0f - (a.z < b.z ? 9.0f : 2.6f));
    EXPECT_GE(to, 80.0f + (a.z < b.z ? 2.6f : 9.0f));
    lanes.push_back(a.x);
  }
  // Directions alternate, the first away from the tractor's side of the field.
  for (size_t i = 1; i + 2 < points.size(); i += 2)
    EXPECT_NE(points[i + 1].z > points[i].z, points[i + 3].z > points[i + 2].z);
  EXPECT_GT(points[2].z, points[1].z);
  // Consecutive lanes at least two lanes apart: no turn tighter than 8 m.
  for (size_t i = 1; i < lanes.size(); ++i) EXPECT_GE(std::abs(lanes[i] - lanes[i - 1]), 8.0f - 1e-4f);
  // Every column is reached by some lane's implement, at least half a metre into it.
  for (const glm::vec3& p : patches) {
    const bool covered = std::any_of(lanes.begin(), lanes.end(), [&](float x) {
      return std::abs(p.x - x) < implement.width / 2 + 1.0f - 0.5f + 1e-4f;
    });
    EXPECT_TRUE(covered) << p.x;
  }
}

TEST(Autoplay, LanesAgainCoverOnlyWhatIsLeftStartingFromTheTractorsEnd) {
  const ap::Implement implement{2.6f, 0.0f, 2.4f};
  // Two patches left in one column: one lane, driven from the north as the tractor is there.
  const std::vector<glm::vec3> left{{-3.0f, 0, 61.0f}, {-3.0f, 0, 79.0f}};
  const auto points = ap::planLanes(left, {10, 0.8f, 90}, implement, 9.0f);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_GT(points[1].z, points[2].z);
  EXPECT_NEAR(points[1].x, -3.0f, 1e-4);
  EXPECT_TRUE(ap::planLanes({}, {0, 0, 0}, implement, 9.0f).empty());
  EXPECT_FLOAT_EQ(ap::patchSpacing(field()), 2.0f);
  EXPECT_FLOAT_EQ(ap::patchSpacing(left), 2.0f);  // one column: the usual grid
}

TEST(Autoplay, APathIsFollowedLegByLegAimingAhead) {
  ap::Path path({{0, 0, 0}, {0, 0, 20}, {10, 0, 20}});
  EXPECT_FALSE(path.done());
  // Beside the first leg the aim lies on it, ahead of the foot.
  glm::vec3 aim = path.aim({3, 0, 5}, 4.0f);
  EXPECT_NEAR(aim.x, 0.0f, 1e-4);
  EXPECT_NEAR(aim.z, 9.0f, 1e-4);
  // Near the leg's end the aim runs on past it.
  aim = path.aim({0, 0, 18}, 4.0f);
  EXPECT_NEAR(aim.z, 22.0f, 1e-4);
  EXPECT_EQ(path.leg(), 0u);
  // At the end the next leg takes over; past the last, the path is done.
  aim = path.aim({0, 0, 19.8f}, 4.0f);
  EXPECT_EQ(path.leg(), 1u);
  EXPECT_NEAR(aim.x, 4.0f, 1e-4);
  path.aim({10, 0, 20}, 4.0f);
  EXPECT_TRUE(path.done());
}

TEST(Autoplay, ThePedalKeysKeepTheWantedSpeed) {
  hv::World world;
  ap::Hands hands(world);
  struct Case {
    float wanted, speed;
    bool w, s;
  };
  for (const Case& c : {Case{10, 0, true, false}, Case{10, 10, false, false}, Case{10, 15, false, true},
                        Case{10, -3, true, false},  // rolling back: forward brakes, S would speed it up
                        Case{-3, 0, false, true}, Case{-3, -3, false, false}, Case{-3, 4, false, true}, Case{-3, -8, true, false},
                        Case{0, 5, false, true}, Case{0, -5, true, false}, Case{0, 0.5f, false, false}}) {
    ap::Pose pose;
    pose.speedKmh = c.speed;
    ap::Steering::speedKeys(hands, pose, c.wanted);
    EXPECT_EQ(hands.held(hv::Key::W), c.w) << c.wanted << " at " << c.speed;
    EXPECT_EQ(hands.held(hv::Key::S), c.s) << c.wanted << " at " << c.speed;
  }
  // The held keys reach the game's input (a key let go within one frame is still
  // down for that frame).
  hands.hold(hv::Key::W, true);
  world.step(1.0f / 60);
  world.step(1.0f / 60);
  EXPECT_TRUE(world.input.getKey(hv::Key::W));
  hands.releaseAll();
  world.step(1.0f / 60);
  EXPECT_FALSE(world.input.getKey(hv::Key::W));
  EXPECT_FALSE(world.input.getKey(hv::Key::S));
}

TEST(Autoplay, TheSteeringKeysTurnTheWheelsTowardsTheAim) {
  hv::World world;
  ap::Hands hands(world);
  ap::Steering steering;
  ap::Pose pose;  // at the origin facing +z, wheels straight
  pose.speedKmh = 10;
  steering.drive(hands, pose, {10, 0, 10}, 10, 1.0f / 60);
  EXPECT_TRUE(hands.held(hv::Key::D));
  EXPECT_FALSE(hands.held(hv::Key::A));
  steering.drive(hands, pose, {-10, 0, 10}, 10, 1.0f / 60);
  EXPECT_TRUE(hands.held(hv::Key::A));
  EXPECT_FALSE(hands.held(hv::Key::D));
  // Backing up, the wheels turn the other way: the tail swings left with them
  // turned left.
  pose.speedKmh = -2;
  steering.drive(hands, pose, {-5, 0, -10}, -3, 1.0f / 60);
  EXPECT_TRUE(hands.held(hv::Key::A));
  steering.drive(hands, pose, {5, 0, -10}, -3, 1.0f / 60);
  EXPECT_TRUE(hands.held(hv::Key::D));
  // Straight ahead with straight wheels: no steering key.
  pose.speedKmh = 10;
  steering.drive(hands, pose, {0, 0, 20}, 10, 1.0f / 60);
  EXPECT_FALSE(hands.held(hv::Key::A));
  EXPECT_FALSE(hands.held(hv::Key::D));
  // A car in the way: the tractor brakes and waits.
  steering.drive(hands, pose, {0, 0, 20}, 10, 1.0f / 60, true);
  EXPECT_TRUE(hands.held(hv::Key::S));
  EXPECT_FALSE(hands.held(hv::Key::W));
}

TEST(Autoplay, ALevelNotFinishedInTimeIsReportedLostWithTheStage) {
  hv::Log::instance().setEcho(false);
  auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
  const ap::LevelResult r = ap::playLevel(*world, 4, 1, 1.0);
  EXPECT_FALSE(r.won);
  EXPECT_EQ(r.level, 4);
  EXPECT_NE(r.why.find("walking to the tractor"), std::string::npos) << r.why;
  EXPECT_GE(r.gameSeconds, 1.0);
  const std::string line = ap::resultLine(r, 1);
  EXPECT_EQ(line.rfind("level 4 tractor 1: lost (gave up while walking to the tractor), ", 0), 0u) << line;
}

TEST(Autoplay, OnlyAButtonThatShowsAndCanBePressedIsTapped) {
  hv::Log::instance().setEcho(false);
  auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
  harvona::General::CurrentLevel = 0;
  ASSERT_TRUE(world->loadSceneNow("GamePlay"));
  world->step(1.0f / 60);
  ap::Hands hands(*world);
  ap::Sight sight(*world, 0);
  std::string why;
  EXPECT_FALSE(hands.tap(nullptr, why));
  EXPECT_FALSE(hands.tap(sight.doorButton(), why)) << "hidden until the farmer is at the door";
  EXPECT_NE(why.find("no button"), std::string::npos) << why;
  // The pause button shows and takes the tap: the pause dialog opens.
  hv::SceneObject* pause = world->findPath("Canvas/HUD/PauseButton");
  ASSERT_TRUE(pause);
  EXPECT_TRUE(hands.tap(pause, why)) << why;
  world->step(1.0f / 60);
  ASSERT_TRUE(world->findPath("Canvas/PauseDialog"));
  EXPECT_TRUE(world->findPath("Canvas/PauseDialog")->activeInHierarchy());
  // A button the dialog covers is not reached.
  EXPECT_FALSE(hands.tap(pause, why));
  EXPECT_NE(why.find("covered"), std::string::npos) << why;
}

TEST(Autoplay, ALevelThatCannotBePlayedFailsTheRun) {
  hv::Log::instance().setEcho(false);
  testing_support::TempContent content;
  content.listOnly("GamePlay");
  std::ostringstream out;
  EXPECT_EQ(ap::runAutoplay(content.dir(), {0, 4}, 2, out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find("level 0 tractor 2: lost (the level did not load), "), std::string::npos) << text;
  EXPECT_NE(text.find("level 4 tractor 2: lost (the level did not load), "), std::string::npos) << text;
  EXPECT_NE(text.find("autoplay: 0 of 2 levels won with tractor 2, "), std::string::npos) << text;
}

TEST(Autoplay, AFieldIsWonByWorkingItWithTheImplementLowered) {
  hv::Log::instance().setEcho(false);
  auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
  const ap::LevelResult r = ap::playLevel(*world, 10, 2, 600.0);
  ASSERT_TRUE(r.won) << r.why;
  // Won as a player wins it: seated, the implement lowered with its button, the patches worked.
  ASSERT_TRUE(harvona::TractorEntry::instance());
  EXPECT_TRUE(harvona::TractorEntry::instance()->seated());
  auto buttons = world->findAll<harvona::BtnsController>();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(buttons.front()->machineDownStatus);
  ASSERT_TRUE(harvona::Manager::instance());
  EXPECT_GE(harvona::Manager::instance()->patchesDone, 99.0f);
}

TEST(Autoplay, AHaulIsWonThroughTheRealSceneAndSummed) {
  std::ostringstream out;
  EXPECT_EQ(ap::runAutoplay(harvona::defaultContentDir(), {4}, 0, out), 0) << out.str();
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("level 4 tractor 0: won, ", 0), 0u) << text;
  EXPECT_NE(text.find("\nautoplay: 1 of 1 levels won with tractor 0, "), std::string::npos) << text;
}

}  // namespace

namespace {

// Frames the tractor backs up (S held) once it has stood still against a wall,
// wanting to drive on, until it tries forward again.
int backOffFrames(ap::Steering& steering, ap::Hands& hands, const ap::Pose& pose) {
  const float dt = 1.0f / 60;
  int frames = 0;
  bool backing = false;
  for (int i = 0; i < 60 * 20; ++i) {
    steering.drive(hands, pose, {0, 0, 20}, 10, dt);
    if (hands.held(hv::Key::S)) {
      backing = true;
      ++frames;
    } else if (backing) {
      return frames;
    }
  }
  return frames;
}

TEST(Autoplay, AStuckTractorBacksOffLongerEachTimeItIsStuckAgain) {
  hv::World world;
  ap::Hands hands(world);
  ap::Steering steering;
  ap::Pose pose;  // standing, facing +z, wheels straight
  const int first = backOffFrames(steering, hands, pose);
  EXPECT_GT(first, 60);  // about 1.5 s
  const int second = backOffFrames(steering, hands, pose);
  EXPECT_GT(second, first + 30);
  // While giving way to a car it waits without backing off.
  ap::Steering waiting;
  for (int i = 0; i < 60 * 3; ++i) {
    waiting.drive(hands, pose, {0, 0, 20}, 10, 1.0f / 60, true);
    EXPECT_FALSE(hands.held(hv::Key::W));
    EXPECT_FALSE(hands.held(hv::Key::S));
  }
}

}  // namespace
