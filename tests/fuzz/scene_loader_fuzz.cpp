// Fuzz target: JSON text as a scene file, built from the game's own templates,
// then started and stepped one frame. A refusal must be one printable line that
// names the file, and building from the parsed document gives the same outcome.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/content/json_scene_source.h"
#include "engine/core/error_text.h"
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hv::World& world = fuzzing::fuzzWorld();
  auto* source = dynamic_cast<hv::JsonSceneSource*>(world.sceneSource());
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto scene = source->buildFromText("Fuzz", text, "fuzz.json", {}, error);
  // The streamed build and the document build agree on every input.
  std::string documentError;
  source->setStreamed(false);
  auto fromDocument = source->buildFromText("Fuzz", text, "fuzz.json", {}, documentError);
  source->setStreamed(true);
  if (!scene != !fromDocument || error != documentError ||
      (scene && scene->objectCount() != fromDocument->objectCount()))
    std::abort();
  fromDocument.reset();
  if (!scene) {
    if (error.rfind("fuzz.json", 0) != 0 || hv::shownText(error, std::string::npos) != error ||
        error.size() > hv::kErrorLineLimit)
      std::abort();
    return 0;
  }
  world.activateScene(std::move(scene));
  world.step(1.0f / 60.0f);
  return 0;
}
