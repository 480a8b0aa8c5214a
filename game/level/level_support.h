#pragma once
// Small pieces the level's components share: the selected tractor's index, the
// kinematic switch of a body and bounds-checked access to content arrays.
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "game/shell/shell.h"

namespace harvona {

// "SelectedVehicle", default 0. A save may hold any int; outside 0..3 the
// level has no tractor, which the level set-up reports in one line.
int selectedVehicle(hv::World& world);
bool isTractorIndex(int vehicle);
// Element `vehicle` of a per-tractor content array: null without a line for a
// saved index that is no tractor (already reported), else as element().
hv::SceneObject* tractorElement(const std::vector<hv::Ref<hv::SceneObject>>& array, int vehicle, const char* what);

// Freezes (true) or frees (false) the physics body on `object`; a missing object or
// body is a content fault, logged.
void setBodyKinematic(hv::SceneObject* object, bool kinematic);

// Element `index` of a content array, or null with one error line naming `what`:
// the scene content promises these arrays are long enough, but a short one must not
// take the game down.
hv::SceneObject* element(const std::vector<hv::Ref<hv::SceneObject>>& array, int index, const char* what);
template <class T>
const T* element(const std::vector<T>& array, int index, const char* what);

void logContentFault(const std::string& what);

template <class T>
const T* element(const std::vector<T>& array, int index, const char* what) {
  if (index >= 0 && index < static_cast<int>(array.size())) return &array[static_cast<size_t>(index)];
  logContentFault(std::string(what) + " has no entry " + std::to_string(index));
  return nullptr;
}

}  // namespace harvona
