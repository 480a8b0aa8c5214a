/*
 * Holds the ads on screen and their hooks in two vectors matched by index, so both must be changed
 * together. New ads go to the end, which is also the top. advance moves the screen clock and pays
 * rewarded videos that have run their length. close, watchToEnd and skip end in closeNow, which
 * runs the closed hook; remove and clear take ads off without running hooks.
 */
#include "sdks/sandbox/screen.h"

#include <algorithm>

#include "engine/core/scene_object.h"

namespace hv::sdks {

uint64_t Screen::present(ScreenAd ad, ScreenAdHooks hooks) {
  // Ids start at 1 and are not reused, even after clear, so 0 can stand for no ad and an old id
  // finds nothing.
  ad.id = next_++;
  ad.shownAt = now_;
  ad.rewardPaid = false;
  ads_.push_back(std::move(ad));
  hooks_.push_back(std::move(hooks));
  return ads_.back().id;
}

// The pointer holds only until an ad is added or removed.
ScreenAd* Screen::findMutable(uint64_t id) {
  for (auto& a : ads_)
    if (a.id == id) return &a;
  return nullptr;
}

const ScreenAd* Screen::find(uint64_t id) const { return const_cast<Screen*>(this)->findMutable(id); }

const ScreenAd* Screen::fullScreenAd() const {
  for (auto it = ads_.rbegin(); it != ads_.rend(); ++it)
    if (it->fullScreen) return &*it;
  return nullptr;
}

bool Screen::remove(uint64_t id) {
  for (size_t i = 0; i < ads_.size(); ++i)
    if (ads_[i].id == id) {
      ads_.erase(ads_.begin() + i);
      hooks_.erase(hooks_.begin() + i);
      return true;
    }
  return false;
}

bool Screen::setVisible(uint64_t id, bool visible) {
  ScreenAd* a = findMutable(id);
  if (!a) return false;
  a->visible = visible;
  return true;
}

bool Screen::addView(uint64_t id, SceneObject& object) {
  // Checked first, so an unknown id does not take the object away from the ad that has it.
  if (!findMutable(id)) return false;
  std::vector<uint64_t> emptied;
  for (auto& a : ads_) {
    if (a.format != AdFormat::Native || a.id == id) continue;
    // Only an ad emptied by this call goes; one that had no views yet is kept.
    const auto before = a.views.size();
    std::erase_if(a.views, [&](const Ref<SceneObject>& v) { return v.get() == &object; });
    if (before && a.views.empty()) emptied.push_back(a.id);
  }
  ScreenAd* a = findMutable(id);
  if (std::none_of(a->views.begin(), a->views.end(), [&](const Ref<SceneObject>& v) { return v.get() == &object; }))
    a->views.emplace_back(&object);
  // Done after the loop, since erasing would break the iteration, and after the last use of a,
  // which it may invalidate.
  for (uint64_t e : emptied) remove(e);
  return true;
}

void Screen::updateNative() {
  // Hooks run after the scan and each ad is looked up again by id, because a hook may add or
  // remove ads.
  std::vector<uint64_t> seen;
  for (auto& a : ads_) {
    if (a.format != AdFormat::Native) continue;
    a.visible = std::any_of(a.views.begin(), a.views.end(),
                            [](const Ref<SceneObject>& v) { return v && v->activeInHierarchy(); });
    if (a.visible && !a.impressionCounted) {
      a.impressionCounted = true;
      seen.push_back(a.id);
    }
  }
  for (uint64_t id : seen)
    for (size_t i = 0; i < ads_.size(); ++i)
      if (ads_[i].id == id) {
        auto hook = hooks_[i].impression;
        if (hook) hook();
        break;
      }
}

double Screen::closeIn(const ScreenAd& ad) const { return std::max(0.0, ad.closeDelay - (now_ - ad.shownAt)); }

// A 30 second rewarded video shown at 10 has 15 seconds left at 25, whatever its close delay.
double Screen::secondsLeft(const ScreenAd& ad) const {
  const double end = ad.format == AdFormat::Rewarded ? ad.videoLength : ad.closeDelay;
  return std::max(0.0, end - (now_ - ad.shownAt));
}

// Hooks are copied before they run: a hook may show or take off other ads.
void Screen::pay(uint64_t id) {
  for (size_t i = 0; i < ads_.size(); ++i)
    if (ads_[i].id == id && !ads_[i].rewardPaid) {
      // Set before the hook runs, so a hook that leads back here cannot pay twice.
      ads_[i].rewardPaid = true;
      auto hook = hooks_[i].rewarded;
      if (hook) hook();
      return;
    }
}

void Screen::closeNow(uint64_t id) {
  for (size_t i = 0; i < ads_.size(); ++i)
    if (ads_[i].id == id) {
      auto hook = hooks_[i].closed;
      // The ad is gone before the hook runs, so the hook sees the screen without it and can
      // present the next one.
      ads_.erase(ads_.begin() + i);
      hooks_.erase(hooks_.begin() + i);
      if (hook) hook();
      return;
    }
}

bool Screen::close(uint64_t id) {
  const ScreenAd* a = find(id);
  if (!a || !a->fullScreen || !closable(*a)) return false;
  closeNow(id);
  return true;
}

bool Screen::watchToEnd(uint64_t id) {
  const ScreenAd* a = find(id);
  if (!a || !a->fullScreen) return false;
  // Pays first, since closing erases the hooks. A video that has already paid is not paid again.
  if (a->format == AdFormat::Rewarded) pay(id);
  closeNow(id);
  return true;
}

bool Screen::skip(uint64_t id) {
  const ScreenAd* a = find(id);
  if (!a || !a->fullScreen) return false;
  // The skipped hook runs before closed, so the network can tell a skip from an ordinary close.
  for (size_t i = 0; i < ads_.size(); ++i)
    if (ads_[i].id == id && hooks_[i].skipped) {
      auto hook = hooks_[i].skipped;
      hook();
      break;
    }
  closeNow(id);
  return true;
}

bool Screen::click(uint64_t id) {
  for (size_t i = 0; i < ads_.size(); ++i)
    if (ads_[i].id == id) {
      if (!ads_[i].visible) return false;
      auto hook = hooks_[i].clicked;
      if (hook) hook();
      return true;
    }
  return false;
}

void Screen::advance(double now) {
  now_ = std::max(now_, now);
  std::vector<uint64_t> due;
  // The 1e-9 absorbs rounding in the time subtraction. A paid ad stays on screen until it is
  // closed.
  for (const auto& a : ads_)
    if (a.format == AdFormat::Rewarded && a.fullScreen && !a.rewardPaid && now_ - a.shownAt >= a.videoLength - 1e-9)
      due.push_back(a.id);
  for (uint64_t id : due) pay(id);
}

void Screen::clear() {
  ads_.clear();
  hooks_.clear();
}

}  // namespace hv::sdks
