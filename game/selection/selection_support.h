#pragma once
// What the garage and the mission selection share: enabling the scripts of
// objects that may be missing.
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace harvona::selection {

// Enables or disables the first component of type T on `o`, if both exist.
template <class T>
void setScriptEnabled(hv::SceneObject* o, bool on) {
  if (!o) return;
  if (T* c = o->getComponent<T>()) c->setEnabled(on);
}

}  // namespace harvona::selection
