#pragma once
// What makes a won or lost level feel like one: the success dialog counts its
// coins up with a tick, and objects sound as they show (the win and loss jingles,
// the hitch's clunk). Both run on real time, for the dialogs stop game time, and
// both wait while a full-screen ad covers the game: the player would miss them.
#include <cstdint>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/type.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace harvona {

// On the success dialog. Each time it shows, `label` counts from 0 to the level's
// reward over `seconds` of uncovered time from the frame after, ticking `tick` (at
// most every `tickGap`); a tap on the dialog, outside its buttons, shows the
// reward at once. Only the label counts: the coins are paid when the dialog opens.
class CoinCountUp : public hv::Component, public hv::PointerHandler {
  HV_TYPE(CoinCountUp, hv::Component)
public:
  hv::Ref<hv::Text> label;
  hv::Ref<hv::AudioSource> tick;
  float seconds = 1.0f;
  float tickGap = 0.06f;

  void onEnable() override;
  void onUpdate() override;
  void pointerClick(const hv::PointerEvent& e) override { Skip(); }

  void Skip();
  bool counting() const { return counting_; }
  // What the label shows `elapsed` seconds into a count up to `reward`: eases out, ends exactly on it.
  static int shownAt(int reward, float elapsed, float seconds);

private:
  void show(int value);
  int reward_ = 0;
  int shown_ = 0;
  uint64_t shownFrame_ = 0;
  float elapsed_ = 0.0f;
  float sinceTick_ = 0.0f;
  bool counting_ = false;
};

// Plays the object's audio source each time the object shows, if it would be
// heard: from the frame after, once nothing covers the game. An ad that covers
// the game while it plays cuts it.
class SoundOnShow : public hv::Component {
  HV_TYPE(SoundOnShow, hv::Component)
public:
  void onEnable() override;
  void onUpdate() override;

private:
  bool due_ = false;
  uint64_t shownFrame_ = 0;
};

}  // namespace harvona
