// Each tractor of the shipped content, on flat ground, drives as its garage card
// says: the card's power and top speed are the vehicle's own figures, it reaches
// that top speed, it can never pull harder than its power allows, it stops off
// the pedals within about 30 m, and the bigger tractors pull harder and take
// longer to brake to a stop.
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "packages/car_rig.h"
#include "support/test_world.h"

namespace {

using nlohmann::json;
using namespace car_rig;

json readJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

// The first element of o[list] whose `key` is `value`, or null.
const json* entry(const json& o, const char* list, const char* key, const std::string& value) {
  if (!o.contains(list)) return nullptr;
  for (const json& c : o.at(list))
    if (c.value(key, "") == value) return &c;
  return nullptr;
}
const json* child(const json& o, const std::string& name) { return entry(o, "children", "name", name); }
const json* component(const json& o, const std::string& type) { return entry(o, "components", "type", type); }

struct Content {
  json car;      // the tractor's CarController
  float mass{};  // its Body's
  std::string power, topSpeed;  // the garage card's lines
};

Content contentOf(int t) {
  Content out;
  const json scene = readJson(testing_support::contentDir() + "/scenes/GamePlay.json");
  if (const json* tractors = entry(scene, "objects", "name", "Tractors"))
    if (const json* tractor = child(*tractors, "Tractor" + std::to_string(t))) {
      out.car = *component(*tractor, "CarController");
      out.mass = component(*tractor, "Body")->at("mass").get<float>();
    }
  const json garage = readJson(testing_support::contentDir() + "/templates/GaragePanel.json");
  const json* card = child(*child(garage, "Specs"), "Spec" + std::to_string(t));
  out.power = (*component(*child(*card, "Power"), "Text"))["text"];
  out.topSpeed = (*component(*child(*card, "Topspeed"), "Text"))["text"];
  return out;
}

// The tractor with the content's handling, on ground as wide as a level's.
CarController* loadTractor(TestWorld& w, const Content& c) {
  json car = c.car;
  car["wheels"] = {"Tractor/FL", "Tractor/FR", "Tractor/RL", "Tractor/RR"};
  car["bodyTemplate"] = "Tractor/Body";
  car.erase("wheelModels");
  const json scene = {{"objects", json::array({
      {{"name", "Ground"}, {"components", {{{"type", "BoxCollider"}, {"size", {2000, 1, 2000}}, {"center", {0, -0.5, 0}}}}}},
      {{"name", "Tractor"}, {"position", {0, 0.8, 0}},
       {"components", {{{"type", "Body"}, {"mass", c.mass}}, car}},
       {"children", {{{"name", "Body"}, {"position", {0, 0.3, 0}},
                      {"components", {{{"type", "BoxCollider"}, {"size", {1.8, 1.2, 3.6}}}}}},
                     {{"name", "FL"}, {"position", {-0.9, 0, 1.3}}}, {{"name", "FR"}, {"position", {0.9, 0, 1.3}}},
                     {{"name", "RL"}, {"position", {-0.9, 0, -1.3}}}, {{"name", "RR"}, {"position", {0.9, 0, -1.3}}}}}}})}};
  if (!w.loadText(scene.dump())) return nullptr;
  return w->find("Tractor")->getComponent<CarController>();
}

struct Figures {
  float topKmh = 0, secondsTo20 = 0, coastMetres = 0, brakeMetres = 0;
};

float z(CarController& car) { return car.object().transform().position().z; }

// Full throttle from rest to top speed, off the pedals to a stop, then again up
// and full brake to a stop.
Figures drive(TestWorld& w, CarController& car) {
  Figures r;
  seconds(w, 1.0f);
  // On its springs: rest length 0.35 m less g / (4 x 25), wheel radius 0.55 m.
  EXPECT_NEAR(car.object().transform().position().y, 0.35f - 0.098f + 0.55f, 0.03f);
  car.throttle = 1.0f;
  int n = 0;
  for (; n < 2000 && car.speedKmh() < 20.0f; ++n) steps(w, 1);
  r.secondsTo20 = n * kFixedDt;
  seconds(w, 15.0f);
  r.topKmh = car.speedKmh();
  car.throttle = 0.0f;
  const float from = z(car);
  for (int i = 0; i < 3000 && car.speedKmh() > 0.2f; ++i) steps(w, 1);
  r.coastMetres = z(car) - from;
  car.throttle = 1.0f;
  seconds(w, 15.0f);
  car.throttle = 0.0f;
  car.brake = 1.0f;
  const float at = z(car);
  for (int i = 0; i < 3000 && car.speedKmh() > 0.2f; ++i) steps(w, 1);
  r.brakeMetres = z(car) - at;
  return r;
}

TEST(TractorHandling, EachTractorDrivesAsItsCardSays) {
  const char* names[] = {"Meadow 50", "Harvest 85", "Ridge 120", "Titan 200"};
  Figures runs[4];
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(names[t]);
    const Content c = contentOf(t);
    ASSERT_TRUE(c.car.is_object() && c.mass > 0.0f);
    const float hp = c.car["power"], top = c.car["maxSpeed"];
    EXPECT_EQ(c.power, "Power: " + std::to_string(static_cast<int>(hp)) + " hp");
    EXPECT_EQ(c.topSpeed, "Top speed: " + std::to_string(static_cast<int>(top)) + " km/h");
    TestWorld w;
    CarController* car = loadTractor(w, c);
    ASSERT_TRUE(car);
    const Figures r = runs[t] = drive(w, *car);
    EXPECT_GT(r.topKmh, 0.93f * top);
    EXPECT_LT(r.topKmh, 1.01f * top);
    // The work done getting to 20 km/h can never beat the card's power; a tractor
    // that uses its power gets there within a few times that bound.
    const float v = 20.0f / 3.6f;
    const float bound = 0.5f * c.mass * v * v / (hp * 745.7f);
    EXPECT_GT(r.secondsTo20, bound);
    EXPECT_LT(r.secondsTo20, 4.0f * bound + 0.5f);
    EXPECT_GT(r.coastMetres, 8.0f) << "it coasts, it does not lock up";
    EXPECT_LT(r.coastMetres, 32.0f);
    EXPECT_LT(r.brakeMetres, r.coastMetres);
    std::printf("%s: top %.1f km/h, 0-20 km/h %.2f s (power bound %.2f s), coast %.1f m, brake %.1f m\n", names[t],
                r.topKmh, r.secondsTo20, bound, r.coastMetres, r.brakeMetres);
  }
  EXPECT_LT(runs[3].secondsTo20, 0.8f * runs[0].secondsTo20) << "the Titan pulls visibly harder than the Meadow";
  EXPECT_GT(runs[3].brakeMetres, 1.5f * runs[0].brakeMetres) << "the Titan is harder to stop";
}

}  // namespace
