/*
 * Registers RoundMask with the reflection system; its description lists no fields.
 */
#include "engine/ui/round_mask.h"

#include "engine/core/reflect.h"

namespace hv {

const TypeInfo& RoundMask::staticType() {
  static const TypeInfo info = TypeBuilder<RoundMask>("RoundMask").build();
  return info;
}

}  // namespace hv
