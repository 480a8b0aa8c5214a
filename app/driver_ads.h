#pragma once
// The driver's commands for the sandbox ad networks (docs/driver.md): "ads"
// lists what is on screen, "ad" closes, watches, skips or clicks one, "sandbox"
// changes how the networks answer and lists the requests they were sent;
// "debugger" lists what the mediation layer would do and why.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace harvona {

// Each gives the answer's fields, or throws std::runtime_error with the reason
// for a command that cannot be carried out.
nlohmann::json sandboxAdsOnScreen(hv::World& world);
nlohmann::json sandboxAdAction(const nlohmann::json& c);
nlohmann::json sandboxNetworks(const nlohmann::json& c);
// The mediation debugger's listing; `"open": true` or `false` shows or hides its overlay.
nlohmann::json mediationDebugger(const nlohmann::json& c);

}  // namespace harvona
