#pragma once
namespace harvona {
// Registers the menus' and settings' classes and statics by name; idempotent.
void registerShellTypes();
}  // namespace harvona
