#include "engine/render/camera.h"

namespace hv {

const TypeInfo& Camera::staticType() {
  static const TypeInfo info = TypeBuilder<Camera>("Camera")
                                   .field("fieldOfView", &Camera::fieldOfView)
                                   .field("near", &Camera::nearClip)
                                   .field("far", &Camera::farClip)
                                   .field("depth", &Camera::depth)
                                   .build();
  return info;
}

}  // namespace hv
