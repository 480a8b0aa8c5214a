#pragma once
namespace hv {
// Registers the engine's own component classes by name; idempotent.
void registerEngineTypes();
}
