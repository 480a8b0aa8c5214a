#pragma once
// Broadphase groups of everything the physics layer puts into Bullet. Triggers
// have groups of their own so rays (wheel rays above all) can leave them out.
namespace hv {

inline constexpr int kDynamicGroup = 1;         // bodies moved by the solver
inline constexpr int kStaticGroup = 2;          // colliders without a body
inline constexpr int kKinematicGroup = 4;       // bodies moved by their transform
inline constexpr int kStaticTriggerGroup = 16;  // trigger colliders without a body
inline constexpr int kBodyTriggerGroup = 32;    // trigger colliders carried by a body
inline constexpr int kBodiesOnlyTriggerGroup = 64;  // carried triggers that watch only bodies

inline constexpr int kTriggerMask = kStaticTriggerGroup | kBodyTriggerGroup | kBodiesOnlyTriggerGroup;
inline constexpr int kSolidMask = kDynamicGroup | kStaticGroup | kKinematicGroup;
inline constexpr int kAllMask = kSolidMask | kTriggerMask;

// Which groups a member of `group` meets. Symmetric; leaves out the pairs that can
// never produce an event: static-static, kinematic-static, kinematic-kinematic,
// and triggers that no body carries against static colliders or each other. A
// bodies-only trigger meets solid bodies and nothing else: what moves past it.
constexpr int collisionMaskOf(int group) {
  switch (group) {
    case kDynamicGroup: return kAllMask;
    case kKinematicGroup: return kDynamicGroup | kTriggerMask;
    case kStaticGroup: return kDynamicGroup | kBodyTriggerGroup;
    case kStaticTriggerGroup: return kDynamicGroup | kKinematicGroup | kBodyTriggerGroup;
    case kBodyTriggerGroup: return kAllMask & ~kBodiesOnlyTriggerGroup;
    case kBodiesOnlyTriggerGroup: return kDynamicGroup | kKinematicGroup;
    default: return 0;
  }
}

}  // namespace hv
