#pragma once
// What a class's header needs to take part in reflection: HV_TYPE and the types
// it names. Kept light (JSON forward declarations only) because every component
// header includes it; the type table itself is built with reflect.h in the .cpp.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"

#define HV_TYPE(Type, BaseType)                                           \
public:                                                                   \
  using Super = BaseType;                                                 \
  static const ::hv::TypeInfo& staticType();                              \
  const ::hv::TypeInfo& type() const override { return staticType(); }   \
                                                                          \
private:

namespace hv {

// How one field type reads from JSON, writes to JSON and copies with remapping.
// Declared here so a header can name its own field type's codec; the common ones
// are in reflect.h.
template <class T, class = void>
struct Codec;

}  // namespace hv
