#include "game/register.h"

#include "engine/register.h"
#include "game/shell/shell.h"

namespace harvona {

void registerGameTypes() {
  hv::registerEngineTypes();
  registerShellTypes();
}

}  // namespace harvona
