/*
 * Hands the type description of the engine's built-in component classes to the one global
 * registry, grouped by subsystem.
 */
#include "engine/register.h"

#include "engine/anim/animation.h"
#include "engine/anim/animation_controller.h"
#include "engine/anim/position_constraint.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/round_mask.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_rect.h"

namespace hv {

// Camera's staticType() builds its description on the first call and returns the same object
// afterwards, so a second run passes the registry the identical TypeInfo, not a new one.
void registerEngineTypes() {
  // Held by reference: entries added to a copy would be gone when the function returns.
  auto& r = Registry::global();
  // Animation
  r.add(Animation::staticType());
  r.add(AnimationController::staticType());
  r.add(PositionConstraint::staticType());
  // Audio
  r.add(AudioSource::staticType());
  // Physics
  r.add(Body::staticType());
  r.add(BoxCollider::staticType());
  r.add(SphereCollider::staticType());
  r.add(CapsuleCollider::staticType());
  r.add(HingeJoint::staticType());
  r.add(BallJoint::staticType());
  // Rendering
  r.add(Camera::staticType());
  r.add(MeshRenderer::staticType());
  r.add(RenderSettings::staticType());
  // UI
  r.add(Button::staticType());
  r.add(Text::staticType());
  r.add(Image::staticType());
  r.add(RawImage::staticType());
  r.add(RoundMask::staticType());
  r.add(Scrollbar::staticType());
  r.add(Canvas::staticType());
  r.add(UiRect::staticType());
}

}  // namespace hv
