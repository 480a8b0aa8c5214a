#pragma once
// A bar with a handle that slides along it: value 0..1 in `direction`, the handle
// `size` 0..1 of the bar's length. Every change of the value (a drag, setValue from
// code, the driver's set) fires onValueChanged: the bindings, then the C++
// listeners. Setting the value it already has fires nothing. While the object is
// being built (scene files, copies) there is no world yet and nothing fires.
//   {"type": "Scrollbar", "value": 0, "size": 0.2, "direction": 2,
//    "handleRect": "SlidingArea/Handle",
//    "onValueChanged": [{"target": "Lever", "component": "GearSlider", "method": "ValueChanged"}]}
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/type.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_rect.h"

namespace hv {

class Scrollbar : public Component, public PointerHandler {
  HV_TYPE(Scrollbar, Component)
public:
  enum Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  bool interactable = true;
  int direction = LeftToRight;
  // Optional. Its anchors along the bar follow value and size; its parent's
  // rectangle is the sliding area (the bar's own rectangle without a handle).
  Ref<UiRect> handleRect;
  std::vector<Binding> onValueChanged;

  float value() const { return value_; }
  // Held within 0..1 (not a number reads 0) and snapped to the steps.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float size() const { return size_; }
  void setSize(float s);
  // 0 or 1: any value; n > 1: only the n values 0, 1/(n-1), ..., 1.
  int numberOfSteps() const { return steps_; }
  void setNumberOfSteps(int n);

  // Called with the new value on the main loop; returns a token for removeListener.
  int addListener(std::function<void(float)> fn);
  void removeListener(int token);

  bool canReceive() const { return interactable && isActiveAndEnabled(); }

  // A press on the handle drags it from where it was caught; a press beside it
  // moves the handle's centre to the pointer first.
  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;

  void onCreate() override { updateHandle(); }

private:
  float snapped(float v) const;
  void set(float v, bool notify);
  void fire();
  void updateHandle();
  // The pointer's place along the bar, 0 at the value-0 end, 1 at the other; nullopt
  // when the bar has no length.
  std::optional<float> along(const PointerEvent& e) const;
  void dragTo(float t);

  float value_ = 0.0f;
  float size_ = 0.2f;
  int steps_ = 0;
  float grabOffset_ = 0.0f;
  int firing_ = 0;
  int nextToken_ = 1;
  std::vector<std::pair<int, std::function<void(float)>>> listeners_;
};

}  // namespace hv
