#include "tests/fuzz/fuzz_world.h"

#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/services/android_standins.h"
#include "engine/services/web_request.h"
#include "game/register.h"

namespace fuzzing {

hv::World& fuzzWorld() {
  static std::unique_ptr<hv::World> world = [] {
    harvona::registerGameTypes();
    hv::Log::instance().setEcho(false);
    const std::string content = std::string(HARVONA_SOURCE_DIR) + "/content";
    auto w = std::make_unique<hv::World>(hv::makeMemoryPreferences());
    w->resources.setRoot(content + "/resources");
    w->setSceneSource(std::make_unique<hv::JsonSceneSource>(content));
    w->services.setAndroid(std::make_unique<hv::RecordingAndroid>());
    hv::WebRequests::of(*w).setTransport([](const std::string&, float, const std::atomic<bool>&) {
      hv::WebResult r;
      r.error = "no network while fuzzing";
      return r;
    });
    return w;
  }();
  return *world;
}

}  // namespace fuzzing
