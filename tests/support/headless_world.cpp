/*
 * Assembles a world that runs game content from a folder, filling its scene source, Android and
 * web request slots with replacements that need neither device nor network. The types are
 * registered before the world is made, and the sandbox is attached last, to the finished world.
 */
#include "headless_world.h"

#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/services/android_standins.h"
#include "engine/services/web_request.h"
#include "game/level/camera_target.h"
#include "game/register.h"
#include "sdks/sandbox/sandbox.h"

namespace testing_support {

std::unique_ptr<hv::World> makeHeadlessWorld(const std::string& dir, const std::string& noNetwork) {
  harvona::registerGameTypes();
  hv::Log::instance().setEcho(false);
  auto world = std::make_unique<hv::World>();
  harvona::aimDrivingCameraAtChosenTractor(*world);
  world->resources.setRoot(dir + "/resources");
  world->setSceneSource(std::make_unique<hv::JsonSceneSource>(dir));
  world->services.setAndroid(std::make_unique<hv::RecordingAndroid>());
  // noNetwork is captured by value because the transport outlives this call.
  hv::WebRequests::of(*world).setTransport([noNetwork](const std::string&, float, const std::atomic<bool>&) {
    hv::WebResult r;
    r.error = noNetwork;
    return r;
  });
  // As in the game: the sandbox networks answer on this world's main loop.
  hv::sdks::Sandbox::instance().attach(*world);
  return world;
}

}  // namespace testing_support
