/*
 * Components that record what the engine calls on them, for tests to compare with the expected
 * order. Probe writes to one journal shared by all its instances, while TriggerLog keeps its own
 * lines. Each staticType() describes its class to the type registry, and registerProbes() enters
 * Probe, Marker and FixedCounter there.
 */
#include "support/probes.h"

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace testing_support {

// Sharing one list makes the order of calls between different objects visible. It lasts as long as
// the process, and the reference returned lets a test clear it.
std::vector<std::string>& Probe::journal() {
  static std::vector<std::string> lines;
  return lines;
}

// With the label "A" the journal reads "A.onStart"; without one, the object's name takes its
// place.
std::string Probe::name() const { return label.empty() ? object().name() : label; }

void Probe::note(const char* what) { journal().push_back(name() + "." + what); }

void Probe::onCreate() {
  // Noted before the deactivation, so anything that setActive() triggers appears after it.
  note("onCreate");
  if (deactivateInCreate) object().setActive(false);
}

void Probe::onEnable() {
  note("onEnable");
  // Only the first enabling deactivates, so a test can activate the object again and have it stay
  // so.
  if (deactivateInEnable && !enabledOnce_) {
    enabledOnce_ = true;
    object().setActive(false);
  }
}

void Probe::onStart() { note("onStart"); }

void Probe::onUpdate() {
  note("onUpdate");
  // Raised before the callback, which therefore sees the current update already counted.
  ++updates;
  if (whenUpdated) whenUpdated(*this);
}

void Probe::onDisable() { note("onDisable"); }
void Probe::onDestroy() { note("onDestroy"); }

void Probe::Ping() { note("Ping"); }
// Leaves no journal line, unlike Ping, so repeated calls can be counted without filling the
// journal.
void Probe::Count() { ++counter; }
void Probe::StopInvokes() {
  note("StopInvokes");
  cancelInvoke();
}
void Probe::SetInt(int v) { lastInt = v; }
void Probe::SetFloat(float v) { lastFloat = v; }
void Probe::SetString(const std::string& v) { lastString = v; }
void Probe::SetObject(hv::SceneObject* v) { lastObject = v; }

const hv::TypeInfo& Probe::staticType() {
  // Built once, on the first call, and the same object is returned from then on. A member can be
  // reached by name only if it is listed here; updates and whenUpdated are not, so they are for
  // C++ code alone.
  static const hv::TypeInfo info = hv::TypeBuilder<Probe>("Probe")
                                       .field("label", &Probe::label)
                                       .field("deactivateInCreate", &Probe::deactivateInCreate)
                                       .field("deactivateInEnable", &Probe::deactivateInEnable)
                                       .field("counter", &Probe::counter)
                                       .field("speed", &Probe::speed)
                                       .field("offset", &Probe::offset)
                                       .field("target", &Probe::target)
                                       .field("peer", &Probe::peer)
                                       .field("targets", &Probe::targets)
                                       .method("Ping", &Probe::Ping)
                                       .method("Count", &Probe::Count)
                                       .method("StopInvokes", &Probe::StopInvokes)
                                       .method("SetInt", &Probe::SetInt)
                                       .method("SetFloat", &Probe::SetFloat)
                                       .method("SetString", &Probe::SetString)
                                       .method("SetObject", &Probe::SetObject)
                                       .build();
  return info;
}

const hv::TypeInfo& Marker::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Marker>("Marker").field("id", &Marker::id).build();
  return info;
}

void TriggerLog::onTriggerEnter(hv::Collider& o) { lines.push_back("enter:" + o.object().name()); }
void TriggerLog::onTriggerStay(hv::Collider& o) {
  // Without stays, the log holds just the enters and exits.
  if (stays) lines.push_back("stay:" + o.object().name());
}
void TriggerLog::onTriggerExit(hv::Collider& o) { lines.push_back("exit:" + o.object().name()); }

const hv::TypeInfo& TriggerLog::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<TriggerLog>("TriggerLog").build();
  return info;
}

const hv::TypeInfo& FixedCounter::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<FixedCounter>("FixedCounter").build();
  return info;
}

hv::SceneObject& objectAt(hv::World& world, const std::string& path) {
  hv::SceneObject* o = world.findPath(path);
  // Throwing names the path in the test's output, where a null pointer would only crash at its
  // first use.
  if (!o) throw std::runtime_error("no object at '" + path + "'");
  return *o;
}

void registerProbes() {
  // The registry is global, so these types remain known to later tests in the same process.
  auto& r = hv::Registry::global();
  r.add(Probe::staticType());
  r.add(Marker::staticType());
  r.add(FixedCounter::staticType());
}

}  // namespace testing_support
