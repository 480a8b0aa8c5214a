#pragma once
// Storage for transforms: fixed slots side by side in large blocks, so a frame that
// moves many objects walks dense memory instead of one heap block per object
// (objects a few kilobytes apart also meet in the same cache sets).
#include <cstddef>

namespace hv::transform_pool {

// Slots are cache-line aligned, each one Transform. Any thread may take or give
// back a slot, including one taken on another thread.
constexpr size_t kSlotAlign = 64;
void* allocate(size_t size);
void release(void* slot);

}  // namespace hv::transform_pool
