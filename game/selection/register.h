#pragma once
namespace harvona {
// Registers the garage's and the mission selection's classes and statics by name; idempotent.
void registerSelectionTypes();
}  // namespace harvona
