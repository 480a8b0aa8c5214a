#pragma once
// A short line over every screen saying what became of a platform request: a
// link copied, a browser opening, or none to be had and what to do instead. A
// phone shows its own signs; on the desktop the player has only this one. It
// lives on an object kept across scenes and counts real time, so a paused
// level shows it too.
#include <string>

#include "engine/core/type.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"

namespace harvona {

struct ToastText {
  std::string message;
  std::string detail;  // what the player can do instead; empty for none
};

// The words for a notice.
ToastText toastText(const hv::ServiceNotice& notice);

class PlatformToast : public hv::Component {
  HV_TYPE(PlatformToast, hv::Component)
public:
  static constexpr float kFadeSeconds = 0.3f;
  // A message shown alone: the box around it, narrower and as tall as the line with this above and below.
  static constexpr float kPadding = 10.0f;
  static constexpr float kAloneWidth = 560.0f;

  hv::Ref<hv::SceneObject> box;  // shown while a message is up
  hv::Ref<hv::Text> message;
  hv::Ref<hv::Text> detail;
  float seconds = 2.5f;          // how long a message stays; one with a detail, twice as long

  // The first one is kept across scenes; any later one goes.
  void onCreate() override;
  void onUpdate() override;
  void show(const ToastText& text);
  // Real seconds until the message goes; 0 when none is up.
  float remaining() const { return left_; }

private:
  void fade(float alpha);

  float left_ = 0.0f;
  glm::vec2 fullSize_{0.0f};
  float boxAlpha_ = 1.0f, messageAlpha_ = 1.0f, detailAlpha_ = 1.0f;
};

}  // namespace harvona
