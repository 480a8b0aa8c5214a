#pragma once
// The driving read-outs over the level: the tractor's speed and gear, the field's
// progress in per cent, and a short note when a life is lost.
#include <string>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

// "Back to the last checkpoint — 2 lives left"; one life reads "1 life left".
std::string lifeLostMessage(int livesLeft);
// Whole per cent of the worked patches, rounded down so 100 % means every patch;
// 0 for a field without patches.
int fieldPercent(float patchesDone, float totalPatches);

class DrivingHud : public hv::Component {
  HV_TYPE(DrivingHud, hv::Component)
public:
  // The speedometer sits on the driving canvas, so it shows only while seated.
  hv::Ref<hv::Text> speedText;    // whole km/h, forward or back
  hv::Ref<hv::Text> gearText;     // "D" or "R", as the lever stands
  hv::Ref<hv::Text> percentText;  // on the field's progress bar
  hv::Ref<hv::SceneObject> lifeLost;  // the note's panel, hidden between losses
  hv::Ref<hv::Text> lifeLostText;
  float lifeLostSeconds = 3.0f;  // real time: the respawn may stop the clock

  void onUpdate() override;

private:
  void showSpeed();
  void showPercent();
  void watchLives();
  static void setText(hv::Text* label, const std::string& value);

  int livesSeen_ = -1;  // lives at the last frame; -1 before the chain is seen
  float lifeLostLeft_ = 0.0f;
};

}  // namespace harvona
