#pragma once
namespace hv::sdks {
// Registers the sandbox ad networks' component classes by name; idempotent.
void registerSdksTypes();
}  // namespace hv::sdks
