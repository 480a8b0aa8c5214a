/*
 * Puts the follow camera, the touch stick and the walking character into the global registry, from
 * their staticType() descriptions.
 */
#include "packages/character/register.h"

#include "packages/character/follow_camera.h"
#include "packages/character/third_person_character.h"

namespace hv::character {

void registerCharacterTypes() {
  auto& r = Registry::global();
  // Camera
  r.add(FollowCamera::staticType());
  // Walking
  r.add(TouchStick::staticType());
  r.add(ThirdPersonCharacter::staticType());
}

}  // namespace hv::character
