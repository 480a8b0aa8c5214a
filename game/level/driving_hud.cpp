/*
 * Refreshes the driving labels once per frame by polling, so nothing has to tell it of a change.
 * Speed comes from the selected tractor's controller, gear from the vehicle package's indicator,
 * progress from the field manager's two counts. The life-lost note works by comparison: watchLives
 * keeps the hearts seen last frame and shows the panel when the number has dropped, then counts
 * the note down in real time.
 */
#include "game/level/driving_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/level/checkpoints.h"
#include "game/level/field_work.h"
#include "game/level/ui_script.h"
#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_controls.h"

namespace harvona {

std::string lifeLostMessage(int livesLeft) {
  return "Back to the last checkpoint \u2014 " + std::to_string(livesLeft) +
         (livesLeft == 1 ? " life left" : " lives left");
}

int fieldPercent(float patchesDone, float totalPatches) {
  const long total = std::lround(totalPatches);
  // Guards the division below; a negative total reads 0 as well.
  if (total <= 0) return 0;
  // Whole numbers: 42 of 100 in floats may land a hair under 42 %.
  const long done = std::clamp(std::lround(patchesDone), 0L, total);
  // Integer division drops the fraction: 199 of 200 gives 19900 / 200 = 99, so 100 needs every
  // patch.
  return static_cast<int>(done * 100 / total);
}

void DrivingHud::onUpdate() {
  showSpeed();
  showPercent();
  watchLives();
}

void DrivingHud::setText(hv::Text* label, const std::string& value) {
  // The labels are set every frame, so an unchanged text is left alone; an unset label is skipped.
  if (label && label->text != value) label->text = value;
}

void DrivingHud::showSpeed() {
  UIScript* ui = UIScript::instance();
  hv::SceneObject* tractor = ui ? ui->selectedTractor() : nullptr;
  const auto* car = tractor ? tractor->getComponent<hv::vehicle::CarController>() : nullptr;
  // Without a tractor or its controller the read-out is 0. The sign goes because reversing gives a
  // negative speed.
  const float kmh = car ? std::fabs(car->speedKmh()) : 0.0f;
  setText(speedText.get(), std::to_string(std::lround(kmh)));
  const bool reverse = hv::vehicle::GearIndicator::current(world()) == hv::vehicle::GearIndicator::Reverse;
  setText(gearText.get(), reverse ? "R" : "D");
}

void DrivingHud::showPercent() {
  if (const Manager* field = Manager::instance())
    setText(percentText.get(), std::to_string(fieldPercent(field->patchesDone, field->totalPatches)) + "%");
}

void DrivingHud::watchLives() {
  // Runs before the chain is looked up, so a note already showing still times out when there is no
  // chain.
  if (lifeLostLeft_ > 0.0f) {
    lifeLostLeft_ -= world().time.unscaledDeltaTime;
    if (lifeLostLeft_ <= 0.0f && lifeLost) lifeLost->setActive(false);
  }
  const forReSpawn* chain = forReSpawn::instance();
  if (!chain) return;
  const int lives = chain->numberOfHearts;
  // The first sight of the chain only records its hearts, since livesSeen_ is still -1; a rise is
  // recorded without a note.
  const bool lost = livesSeen_ >= 0 && lives < livesSeen_;
  // Stored before the returns below, so one loss is reported in one frame only.
  livesSeen_ = lives;
  if (!lost || !lifeLost) return;
  // The last life has its own screen, "Out of lives": no note over it. A note
  // given no time would never go.
  if (lives <= chain->count || !(lifeLostSeconds > 0.0f)) {
    // Also takes down a note still showing from an earlier loss.
    lifeLostLeft_ = 0.0f;
    lifeLost->setActive(false);
    return;
  }
  setText(lifeLostText.get(), lifeLostMessage(lives));
  lifeLost->setActive(true);
  // A further loss while the note shows starts its full time again.
  lifeLostLeft_ = lifeLostSeconds;
}

const hv::TypeInfo& DrivingHud::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<DrivingHud>("DrivingHud")
                                       .field("speedText", &DrivingHud::speedText)
                                       .field("gearText", &DrivingHud::gearText)
                                       .field("percentText", &DrivingHud::percentText)
                                       .field("lifeLost", &DrivingHud::lifeLost)
                                       .field("lifeLostText", &DrivingHud::lifeLostText)
                                       .field("lifeLostSeconds", &DrivingHud::lifeLostSeconds)
                                       .build();
  return info;
}

}  // namespace harvona
