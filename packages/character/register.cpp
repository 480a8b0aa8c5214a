#include "packages/character/register.h"

#include "packages/character/follow_camera.h"
#include "packages/character/third_person_character.h"

namespace hv::character {

void registerCharacterTypes() {
  Registry::global().add(FollowCamera::staticType());
  registerCharacterControllerTypes();
}

}  // namespace hv::character
