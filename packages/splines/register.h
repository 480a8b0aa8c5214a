#pragma once

namespace hv::splines {

// Registers the path package's component classes by name; idempotent.
void registerSplinesTypes();

}  // namespace hv::splines
