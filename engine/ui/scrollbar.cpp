/*
 * Turns pointer positions and setter calls into one stored value, then into handle anchors and
 * change notifications. A press or drag goes through along() to a place on the bar, dragTo()
 * converts that to a value, and set() clamps, snaps, stores, moves the handle and fires, in that
 * order. Handlers therefore already see the new value and handle position.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace hv {

namespace {
// A value handler that sets the value again may recurse; content that never
// settles stops here instead of overflowing the stack.
constexpr int kMaxNesting = 16;

// NaN is caught first because std::clamp would pass it through, and NaN never equals itself, so
// the "no change" test in set() would fail every time.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. The steps_ > 1 test also keeps a single step
// from dividing by zero.
float Scrollbar::snapped(float v) const {
  v = clamp01(v);
  if (steps_ > 1) v = std::round(v * float(steps_ - 1)) / float(steps_ - 1);
  return v;
}

void Scrollbar::setValue(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::set(float v, bool notify) {
  // Compared after snapping, so a drag that stays within one step neither moves the handle nor
  // fires.
  const float next = snapped(v);
  if (next == value_) return;
  value_ = next;
  updateHandle();
  if (notify && object().world()) fire();
}

void Scrollbar::setSize(float s) {
  size_ = clamp01(s);
  updateHandle();
}

void Scrollbar::setNumberOfSteps(int n) {
  steps_ = std::max(0, n);
  // Snaps the current value to the new steps, which can change it and fire: 0.6 with 3 steps
  // becomes 0.5.
  setValue(value_);
}

int Scrollbar::addListener(std::function<void(float)> fn) {
  listeners_.emplace_back(nextToken_, std::move(fn));
  return nextToken_++;
}

void Scrollbar::removeListener(int token) {
  std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void Scrollbar::fire() {
  if (firing_ >= kMaxNesting) {
    logError(Module::Ui, "scrollbar '" + object().path() + "': onValueChanged keeps changing the value; stopped");
    return;
  }
  ++firing_;
  // Copied: a handler may change either list.
  const auto bindings = onValueChanged;
  // A listener removed by another handler during this round is still called once, from the copy.
  const auto listeners = listeners_;
  const std::string where = object().path();
  for (const auto& b : bindings) {
    std::string error = b.call();
    if (!error.empty()) logError(Module::Ui, "scrollbar '" + where + "' onValueChanged: " + error);
  }
  // Read after the bindings have run, so if one of them changed the value the listeners get the
  // current one.
  const float v = value_;
  for (const auto& l : listeners) l.second(v);
  --firing_;
}

void Scrollbar::updateHandle() {
  UiRect* h = handleRect.get();
  if (!h) return;
  const int axis = direction >= BottomToTop ? 1 : 0;
  const bool reverse = direction == RightToLeft || direction == TopToBottom;
  // The handle's near edge travels only 1 - size. Value 0.25 with size 0.2 gives 0.2, so the
  // anchors span 0.2 to 0.4, or 0.6 to 0.8 when reversed. The anchors across the bar are left
  // alone.
  const float movement = value_ * (1.0f - size_);
  if (reverse) {
    h->anchorMin[axis] = 1.0f - movement - size_;
    h->anchorMax[axis] = 1.0f - movement;
  } else {
    h->anchorMin[axis] = movement;
    h->anchorMax[axis] = movement + size_;
  }
}

std::optional<float> Scrollbar::along(const PointerEvent& e) const {
  const UiRect* area = nullptr;
  if (const UiRect* h = handleRect.get())
    if (SceneObject* p = h->object().parent()) area = p->getComponent<UiRect>();
  if (!area) area = object().getComponent<UiRect>();
  if (!area) return std::nullopt;
  // The result is not clamped: a pointer beyond the ends gives less than 0 or more than 1, and
  // setValue limits it later. TopToBottom on a bar from y 100 to 300 with the pointer at 250 gives
  // 0.25.
  const Rect r = area->screenRect(e.screen);
  switch (direction) {
    case RightToLeft:
      if (r.w <= 0) return std::nullopt;
      return (r.x + r.w - e.position.x) / r.w;
    case BottomToTop:
      if (r.h <= 0) return std::nullopt;
      return (e.position.y - r.y) / r.h;
    case TopToBottom:
      if (r.h <= 0) return std::nullopt;
      return (r.y + r.h - e.position.y) / r.h;
    default:
      if (r.w <= 0) return std::nullopt;
      return (e.position.x - r.x) / r.w;
  }
}

void Scrollbar::dragTo(float t) {
  const float travel = 1.0f - size_;
  if (travel <= 0.0f) return;  // the handle fills the bar: nowhere to go
  // Undoes updateHandle: pointer place to handle centre, to near edge, to value. With size 0.2 and
  // no grab offset, 0.5 gives 0.4 / 0.8 = 0.5.
  setValue((t - grabOffset_ - size_ * 0.5f) / travel);
}

void Scrollbar::pointerDown(const PointerEvent& e) {
  if (!canReceive()) return;
  auto t = along(e);
  if (!t) return;
  const float lo = value_ * (1.0f - size_);
  const bool onHandle = *t >= lo && *t <= lo + size_;
  // Distance from the handle's centre to the pointer, kept for the drags that follow. At value 0.5
  // and size 0.2, a press at 0.45 stores -0.05, and dragTo then yields 0.5 again, so catching the
  // handle does not move it.
  grabOffset_ = onHandle ? *t - (lo + size_ * 0.5f) : 0.0f;
  dragTo(*t);
}

void Scrollbar::pointerDrag(const PointerEvent& e) {
  if (!canReceive()) return;
  if (auto t = along(e)) dragTo(*t);
}

const TypeInfo& Scrollbar::staticType() {
  static const TypeInfo info = TypeBuilder<Scrollbar>("Scrollbar")
                                   .field("interactable", &Scrollbar::interactable)
                                   .field("direction", &Scrollbar::direction)
                                   .property("size", &Scrollbar::size, &Scrollbar::setSize)
                                   .property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::setNumberOfSteps)
                                   .property("value", &Scrollbar::value, &Scrollbar::setValue)
                                   .field("handleRect", &Scrollbar::handleRect)
                                   .field("onValueChanged", &Scrollbar::onValueChanged)
                                   .method("SetValue", &Scrollbar::setValue)
                                   .build();
  return info;
}

}  // namespace hv
