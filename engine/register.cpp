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

void registerEngineTypes() {
  auto& r = Registry::global();
  for (const TypeInfo* t : {&Canvas::staticType(), &UiRect::staticType(), &Text::staticType(), &Image::staticType(),
                            &Button::staticType(), &AudioSource::staticType(), &AnimationController::staticType(),
                            &Animation::staticType(), &MeshRenderer::staticType()})
    r.add(*t);
  for (const TypeInfo* t : {&RawImage::staticType(), &Scrollbar::staticType(), &Camera::staticType(),
                            &RoundMask::staticType(), &RenderSettings::staticType(),
                            &PositionConstraint::staticType()})
    r.add(*t);
  for (const TypeInfo* t : {&Body::staticType(), &BoxCollider::staticType(), &SphereCollider::staticType(),
                            &CapsuleCollider::staticType(), &HingeJoint::staticType(), &BallJoint::staticType()})
    r.add(*t);
}

}  // namespace hv
