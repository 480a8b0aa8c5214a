/*
 * Runs the success dialog's coin count and the sounds tied to objects appearing. Both components
 * arm themselves in onEnable, remember that frame's number and do nothing until a later frame that
 * no ad covers. CoinCountUp then adds up real time and turns it into a label value through
 * shownAt, while SoundOnShow plays its source once and from then on only watches for an ad.
 */
#include "game/level/feedback_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/level/ui_script.h"
#include "game/shell/shell.h"

namespace harvona {

// ---------------------------------------------------------------- CoinCountUp

int CoinCountUp::shownAt(int reward, float elapsed, float seconds) {
  // Written as negations so that a NaN also ends on the full reward, as a zero or negative
  // duration does.
  if (!(seconds > 0.0f) || !(elapsed < seconds)) return reward;
  const double f = std::max(0.0, static_cast<double>(elapsed) / seconds);
  const double eased = 1.0 - (1.0 - f) * (1.0 - f);  // quick at first, settling on the sum
  // For 100 coins at half time, f is 0.5 and eased 0.75, so the label reads 75.
  return static_cast<int>(std::floor(reward * eased));
}

void CoinCountUp::onEnable() {
  UIScript* ui = UIScript::instance();
  // The reward is read once here; a score that changes during the count does not move the target.
  reward_ = ui ? std::max(0, ui->score) : 0;
  elapsed_ = 0.0f;
  sinceTick_ = tickGap;  // the first step up ticks at once
  counting_ = true;
  shownFrame_ = world().time.frameCount;
  // No value shown is ever -1, so show(0) gets past its equality check and replaces the text left
  // from last time.
  shown_ = -1;
  show(0);
}

void CoinCountUp::onUpdate() {
  if (!counting_ || world().time.frameCount == shownFrame_ || world().input.covered()) return;
  const float dt = world().time.unscaledDeltaTime;
  elapsed_ += dt;
  sinceTick_ += dt;
  const int value = shownAt(reward_, elapsed_, seconds);
  // Only the tick is held back by the gap; the number itself moves on each frame.
  if (value != shown_ && sinceTick_ >= tickGap) {
    playIfHeard(tick.get());
    sinceTick_ = 0.0f;
  }
  show(value);
  // A reward of 0 ends here on the first counted frame, without a tick.
  if (value == reward_) counting_ = false;
}

// Safe to call at any time: once the count has ended it does nothing.
void CoinCountUp::Skip() {
  if (!counting_) return;
  counting_ = false;
  show(reward_);
}

void CoinCountUp::show(int value) {
  if (value == shown_) return;
  shown_ = value;
  if (label) label->text = std::to_string(value);
}

const hv::TypeInfo& CoinCountUp::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<CoinCountUp>("CoinCountUp")
                                       .field("label", &CoinCountUp::label)
                                       .field("tick", &CoinCountUp::tick)
                                       .field("seconds", &CoinCountUp::seconds)
                                       .field("tickGap", &CoinCountUp::tickGap)
                                       .method("Skip", &CoinCountUp::Skip)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- SoundOnShow

void SoundOnShow::onEnable() {
  due_ = true;
  shownFrame_ = world().time.frameCount;
}

void SoundOnShow::onUpdate() {
  auto* source = object().getComponent<hv::AudioSource>();
  const bool covered = world().input.covered();
  if (!due_) {
    // An ad cuts a one-shot sound for good, as due_ is already false; a looping source plays on.
    if (covered && source && source->isPlaying() && !source->loop) source->stop();
    return;
  }
  // due_ stays set while covered, so the sound is put off, not lost.
  if (world().time.frameCount == shownFrame_ || covered) return;
  due_ = false;
  playIfHeard(source);
}

const hv::TypeInfo& SoundOnShow::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<SoundOnShow>("SoundOnShow").build();
  return info;
}

}  // namespace harvona
