#pragma once
namespace harvona {
// Registers every game component class and static by name; idempotent.
void registerGameTypes();
}
