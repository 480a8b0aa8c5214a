// Field levels of the real "GamePlay" scene through the driver: the implement
// swept over the field lane by lane until the level is won at 99 %, and what a
// plough and a seeder leave behind.
#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

constexpr double kRest = 0.8;          // the tractor's origin above the ground
constexpr double kImplementBack = 2.6; // the implement behind the origin
constexpr double kFieldZ = 70.0;       // field centre; 10 x 10 patches of 2 m
constexpr double kSpacing = 2.0;

class FieldFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    DriverTest::SetUp();
    launch();
  }
  void startLevel(int level, int tractor) {
    DriverTest::startLevel(level, tractor);
    tractor_ = "Tractors/Tractor" + std::to_string(tractor);
    // Held by its body's kinematic flag, the tractor goes where it is put.
    set(tractor_, "Body", "isKinematic", true);
  }
  // Puts the implement's centre at (x, z) and lets a physics step see it there.
  void implementAt(double x, double z) {
    send({{"cmd", "set"}, {"path", tractor_}, {"component", "Transform"}, {"field", "position"},
          {"value", {x, kRest, z + kImplementBack}}});
    send({{"cmd", "step"}, {"frames", 2}});
  }
  // Drags the implement along z from `from` to `to` at x.
  void sweep(double x, double from, double to) {
    for (double z = from; z <= to + 1e-9; z += 0.4) implementAt(x, z);
  }
  static double column(double fieldX, int c) { return fieldX + (c - 4.5) * kSpacing; }
  static double row(int r) { return kFieldZ + (r - 4.5) * kSpacing; }
  double done() { return get("Levels/" + level_ + "/Field", "Manager", "patchesDone").get<double>(); }
  bool worked(int r, int c) {
    return !get("Levels/" + level_ + "/Field/Patch_" + std::to_string(r) + "_" + std::to_string(c), "BoxCollider",
                "enabled")
                .get<bool>();
  }

  std::string tractor_, level_;
};

TEST_F(FieldFlow, TheLevelIsWonAtTheNinetyNinthOfAHundredPatches) {
  level_ = "Level0";  // wheat; tractor 0 ploughs
  startLevel(0, 0);
  const double fieldX = 6.0;
  // The implement (2.4 m) over the line between two columns works both of them.
  for (int lane = 0; lane < 4; ++lane) {
    const double x = (column(fieldX, 2 * lane) + column(fieldX, 2 * lane + 1)) / 2;
    implementAt(x, 56.0);
    sweep(x, 56.0, 84.0);
  }
  EXPECT_EQ(done(), 80.0);
  // The last pair of columns up to, not into, the last row: 98 patches.
  const double last = (column(fieldX, 8) + column(fieldX, 9)) / 2;
  implementAt(last, 56.0);
  sweep(last, 56.0, row(9) - 1.0 - 0.45);
  EXPECT_EQ(done(), 98.0);
  EXPECT_FALSE(worked(9, 8));
  EXPECT_FALSE(worked(9, 9));
  send({{"cmd", "step"}, {"seconds", 1.5}});
  EXPECT_FALSE(send({{"cmd", "active"}, {"path", "Canvas/SuccessDialog"}})["activeInHierarchy"].get<bool>());

  // The 99th: only column 8's last patch.
  implementAt(column(fieldX, 8) - 0.3, 56.0 + 40);
  implementAt(column(fieldX, 8) - 0.3, row(9));
  EXPECT_EQ(done(), 99.0);
  EXPECT_TRUE(worked(9, 8));
  EXPECT_FALSE(worked(9, 9));
  // Inside the wheat area the progress panel shows the share worked.
  EXPECT_TRUE(send({{"cmd", "active"}, {"path", "Canvas/HUD/FieldProgress"}})["activeInHierarchy"].get<bool>());
  json bar = get("Canvas/HUD/FieldProgress/Bar", "Image", "fillAmount");
  EXPECT_NEAR(bar.get<double>(), 0.99, 1e-5);
  send({{"cmd", "step"}, {"seconds", 1.1}});
  EXPECT_TRUE(send({{"cmd", "active"}, {"path", "Canvas/SuccessDialog"}})["activeInHierarchy"].get<bool>());
  EXPECT_EQ(send({{"cmd", "pref"}, {"key", "lvl_lockstate1"}})["value"], 0);

  // A ploughed patch keeps the scene's rotation and material.
  const std::string ploughed = "Levels/Level0/Field/Patch_0_0";
  json rotation = get(ploughed, "Transform", "rotation");
  EXPECT_NEAR(rotation[1].get<double>(), 0.0, 1e-3);
  EXPECT_TRUE(get(ploughed, "MeshRenderer", "enabled").get<bool>());
  EXPECT_NE(get(ploughed, "MeshRenderer", "material")["name"], "Seeded");
}

TEST_F(FieldFlow, ASeededPatchIsTurnedAQuarterWithTheSeededMaterial) {
  level_ = "Level5";  // sunflower; tractor 1 seeds
  startLevel(5, 1);
  const double fieldX = -6.0;
  const std::string seeded = "Levels/Level5/Field/Patch_0_0";
  EXPECT_FALSE(get(seeded, "MeshRenderer", "enabled").get<bool>());
  // Column 0 alone: the implement's right edge stays short of column 1.
  implementAt(column(fieldX, 0) - 0.3, 56.0);
  implementAt(column(fieldX, 0) - 0.3, row(0));
  EXPECT_EQ(done(), 1.0);
  EXPECT_TRUE(worked(0, 0));
  EXPECT_FALSE(worked(0, 1));
  json rotation = get(seeded, "Transform", "rotation");
  EXPECT_NEAR(rotation[0].get<double>(), 0.0, 1e-3);
  EXPECT_NEAR(rotation[1].get<double>(), 90.0, 1e-3);
  EXPECT_NEAR(rotation[2].get<double>(), 0.0, 1e-3);
  EXPECT_TRUE(get(seeded, "MeshRenderer", "enabled").get<bool>());
  EXPECT_EQ(get(seeded, "MeshRenderer", "material")["name"], "Seeded");
}

}  // namespace
