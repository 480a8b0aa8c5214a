#pragma once
// Components that record what the engine does to them, for tests of the engine.
// Each call lands in one shared journal as "<label>.<hook>"; the label defaults
// to the object's name.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/reflect.h"

namespace testing_support {

class Probe : public hv::Component {
  HV_TYPE(Probe, hv::Component)
public:
  static std::vector<std::string>& journal();

  std::string label;
  bool deactivateInCreate = false;
  bool deactivateInEnable = false;  // the first onEnable only
  int counter = 0;
  float speed = 0.0f;
  glm::vec3 offset{0.0f};
  hv::Ref<hv::SceneObject> target;
  hv::Ref<Probe> peer;
  std::vector<hv::Ref<hv::SceneObject>> targets;

  // Not reflected: what a test wants to run inside onUpdate.
  std::function<void(Probe&)> whenUpdated;
  int updates = 0;
  int lastInt = 0;
  float lastFloat = 0.0f;
  std::string lastString;
  hv::SceneObject* lastObject = nullptr;

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDisable() override;
  void onDestroy() override;

  // Callable by name.
  void Ping();
  void Count();
  void StopInvokes();
  void SetInt(int v);
  void SetFloat(float v);
  void SetString(const std::string& v);
  void SetObject(hv::SceneObject* v);

  std::string name() const;

private:
  void note(const char* what);
  bool enabledOnce_ = false;
};

// No per-frame hooks at all; for searches by type.
class Marker : public hv::Component {
  HV_TYPE(Marker, hv::Component)
public:
  int id = 0;
};

// Counts fixed steps.
class FixedCounter : public hv::Component {
  HV_TYPE(FixedCounter, hv::Component)
public:
  int steps = 0;
  void onFixedUpdate() override { ++steps; }
};

// Writes down the trigger events it gets, as "enter:Other", "stay:Other", "exit:Other";
// without `stays`, only the enters and exits.
class TriggerLog : public hv::Component {
  HV_TYPE(TriggerLog, hv::Component)
public:
  std::vector<std::string> lines;
  bool stays = true;
  void onTriggerEnter(hv::Collider& o) override;
  void onTriggerStay(hv::Collider& o) override;
  void onTriggerExit(hv::Collider& o) override;
};

// Registers the types above by name; safe to call repeatedly.
void registerProbes();

// The object at `path` (inactive ones included); throws when there is none, so a
// missing object fails the test where it is looked up.
hv::SceneObject& objectAt(hv::World& world, const std::string& path);
template <class T = Probe>
T& componentAt(hv::World& world, const std::string& path) {
  T* c = objectAt(world, path).getComponent<T>();
  if (!c) throw std::runtime_error("no " + T::staticType().name + " on '" + path + "'");
  return *c;
}

// Registers the probes and starts each test with an empty journal.
class ProbeTest : public ::testing::Test {
protected:
  ProbeTest() {
    registerProbes();
    Probe::journal().clear();
  }
  std::vector<std::string>& journal() { return Probe::journal(); }
};

// Separates the phases of one recorded run in the journal.
inline void mark() { Probe::journal().push_back("--"); }

}  // namespace testing_support
