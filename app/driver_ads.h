#pragma once
// The driver's commands for the sandbox ad networks (docs/driver.md): "ads"
// lists what is on screen, "ad" closes, watches, skips or clicks one, "sandbox"
// changes how the networks answer and lists the requests they were sent.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace harvona {

// The answer's fields, or nullopt when `cmd` is none of these. Throws
// std::runtime_error with the reason for a command that cannot be carried out.
std::optional<nlohmann::json> sandboxAdsCommand(hv::World& world, const std::string& cmd, const nlohmann::json& c);

}  // namespace harvona
