/*
 * Turns platform notices into a timed message that fades out. Each update drains the notices,
 * sends the newest through toastText to show, and counts left_ down until the box is hidden.
 * onCreate records the laid-out size and alphas first, because show and fade calculate from them.
 */
#include "game/shell/platform_toast.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "game/shell/shell.h"

namespace harvona {

using Kind = hv::ServiceNotice::Kind;

ToastText toastText(const hv::ServiceNotice& n) {
  switch (n.kind) {
    case Kind::TextCopied: return {"Link copied", ""};
    case Kind::CopyFailed: return {"The link could not be copied", "Share this address by hand:\n" + n.detail};
    case Kind::OpeningBrowser: return {"Opening your browser", ""};
    case Kind::NoBrowser: return {"No browser could be started", "Open this address in a browser:\n" + n.detail};
  }
  // The switch has no default, so a compiler can warn when a new kind lacks a case. Such a value
  // gives two empty strings.
  return {};
}

void PlatformToast::onCreate() {
  // Looks for another kept object that already carries a toast. If there is one, this newcomer
  // destroys its whole object and returns before it is kept itself.
  for (const auto& root : world().keptObjects())
    if (root && root.get() != &object() && root->getComponent<PlatformToast>()) {
      world().destroy(object());
      return;
    }
  world().keepAcrossLoads(object());
  if (box)
    if (auto* image = box->getComponent<hv::Image>()) boxAlpha_ = image->color.w;
  if (auto* r = box ? box->getComponent<hv::UiRect>() : nullptr) fullSize_ = r->sizeDelta;
  if (message) messageAlpha_ = message->color.w;
  if (detail) detailAlpha_ = detail->color.w;
  setActive(box.get(), false);
}

void PlatformToast::show(const ToastText& text) {
  if (message) message->text = text.message;
  if (detail) detail->text = text.detail;
  // A new message replaces the old one and restarts the time: 2.5 seconds by default, 5 with a
  // detail.
  left_ = text.detail.empty() ? seconds : 2.0f * seconds;
  auto* boxRect = box ? box->getComponent<hv::UiRect>() : nullptr;
  auto* messageRect = message ? message->object().getComponent<hv::UiRect>() : nullptr;
  if (boxRect && messageRect)
    boxRect->sizeDelta = text.detail.empty()
                             ? glm::vec2(std::min(kAloneWidth, fullSize_.x), messageRect->sizeDelta.y + 2.0f * kPadding)
                             : fullSize_;
  if (detail) detail->object().setActive(!text.detail.empty());
  // The previous message faded out, so full alpha has to be restored before the box shows.
  fade(1.0f);
  setActive(box.get(), true);
}

void PlatformToast::onUpdate() {
  // Only the newest says what happened last; older ones would flash by unread.
  std::vector<hv::ServiceNotice> notices = world().services.takeNotices();
  if (!notices.empty()) show(toastText(notices.back()));
  if (left_ <= 0.0f) return;
  // Clamped so that the end is exactly 0, which the next test relies on. With 0.15 seconds left
  // the alpha is 0.15 / 0.3 = 0.5; above 0.3 seconds it is capped at 1.
  left_ = std::max(0.0f, left_ - world().time.unscaledDeltaTime);
  if (left_ == 0.0f)
    setActive(box.get(), false);
  else
    fade(std::min(1.0f, left_ / kFadeSeconds));
}

// Multiplies the recorded alphas, not the current ones, so repeated calls do not compound: a box
// laid out at 0.8 is at 0.4 halfway through.
void PlatformToast::fade(float alpha) {
  if (box)
    if (auto* image = box->getComponent<hv::Image>()) image->color.w = boxAlpha_ * alpha;
  if (message) message->color.w = messageAlpha_ * alpha;
  if (detail) detail->color.w = detailAlpha_ * alpha;
}

const hv::TypeInfo& PlatformToast::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<PlatformToast>("PlatformToast")
                                       .field("box", &PlatformToast::box)
                                       .field("message", &PlatformToast::message)
                                       .field("detail", &PlatformToast::detail)
                                       .field("seconds", &PlatformToast::seconds)
                                       .build();
  return info;
}

}  // namespace harvona
