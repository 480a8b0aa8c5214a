/*
 * Reads the saved tractor index and looks up content arrays and bodies so that a bad index or a
 * missing component ends in null or no effect. Callers go on after a null check.
 */
#include "game/level/level_support.h"

#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "game/shell/pref_keys.h"

namespace harvona {

int selectedVehicle(hv::World& world) { return world.prefs().getInt(keys::kSelectedVehicle); }

bool isTractorIndex(int vehicle) { return vehicle >= 0 && vehicle < keys::kTractorCount; }

hv::SceneObject* tractorElement(const std::vector<hv::Ref<hv::SceneObject>>& array, int vehicle, const char* what) {
  // A saved 7 stops here without a line; a saved 2 with an array of two passes on and element()
  // logs it.
  return isTractorIndex(vehicle) ? element(array, vehicle, what) : nullptr;
}

void setBodyKinematic(hv::SceneObject* object, bool kinematic) {
  if (!object) return;
  if (auto* body = object->getComponent<hv::Body>())
    body->setKinematic(kinematic);
  else
    logContentFault("'" + object->path() + "' has no Body");
}

void logContentFault(const std::string& what) { hv::logError("level content: " + what); }

hv::SceneObject* element(const std::vector<hv::Ref<hv::SceneObject>>& array, int index, const char* what) {
  // An empty reference counts as missing too.
  if (index >= 0 && index < static_cast<int>(array.size()) && array[static_cast<size_t>(index)])
    return array[static_cast<size_t>(index)].get();
  logContentFault(std::string(what) + " has no object at " + std::to_string(index));
  return nullptr;
}

}  // namespace harvona
