#pragma once
// What the garage and the mission selection share: showing objects that may be
// missing, enabling their scripts, and the menu-side ad requests.
#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace harvona::selection {

inline void setActive(hv::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

// Enables or disables the first component of type T on `o`, if both exist.
template <class T>
void setScriptEnabled(hv::SceneObject* o, bool on) {
  if (!o) return;
  if (T* c = o->getComponent<T>()) c->setEnabled(on);
}

// The mediation controller's calls with the menu placement; skipped while no
// controller exists, so a menu opened without the start-up scene still works.
void adShowBanner();
void adHideBanner();
void adShowInterstitial();
void adShowRewarded();

inline constexpr int kMenuAdScene = 0;

}  // namespace harvona::selection
