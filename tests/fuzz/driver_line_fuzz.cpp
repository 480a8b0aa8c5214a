// Fuzz target: input lines for the automation driver, answered by one shared
// game. Every line must get one line of JSON with a bool "ok". Lines that draw
// or write files (screenshot, drawn) and steps of more than a few frames are
// left out: they are slow, not unsafe.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

using nlohmann::json;

bool leftOut(const std::string& line) {
  const json c = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!c.is_object() || !c.contains("cmd") || !c["cmd"].is_string()) return false;
  const std::string cmd = c["cmd"];
  if (cmd == "screenshot" || cmd == "drawn") return true;
  if (cmd != "step") return false;
  const double dt = c.contains("dt") && c["dt"].is_number() && c["dt"].get<double>() > 0 ? c["dt"].get<double>()
                                                                                          : 1.0 / 60.0;
  if (c.contains("frames") && c["frames"].is_number() && c["frames"].get<double>() > 30) return true;
  return c.contains("seconds") && c["seconds"].is_number() && c["seconds"].get<double>() / dt > 30;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hv::World& world = fuzzing::fuzzWorld();
  static harvona::Driver* driver = [&world] {
    world.loadSceneNow(world.buildOrder().front());
    return new harvona::Driver(world);
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string line(input.substr(at, end - at));
    at = end + 1;
    if (leftOut(line)) continue;
    const std::string answer = driver->handleLine(line);
    if (answer.find('\n') != std::string::npos) std::abort();
    const json a = json::parse(answer, nullptr, false);
    if (!a.is_object() || !a.contains("ok") || !a["ok"].is_boolean()) std::abort();
    if (!a["ok"].get<bool>() && !(a.contains("error") && a["error"].is_string())) std::abort();
  }
  return 0;
}
