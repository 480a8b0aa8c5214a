/*
 * Turns the command line into options, builds a game world from them and runs it in one of five
 * ways: the built-in driver, automation commands, one screenshot, a window, or a loop driven by
 * typed lines. parseArgs fills an AppOptions, and runApp tests it in that order and returns the
 * process exit code. The world gets its preferences, seed, content and ad sandbox before a scene
 * is loaded, so scenes start with them in place. In the typed-line loop a second thread only
 * reads; it posts its work to the world's dispatcher instead of touching scene objects itself.
 */
#include "app/app.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "app/autoplay/autoplay.h"
#include "app/driver.h"
#include "app/screenshot.h"
#include "app/window_run.h"
#include "engine/audio/mixer_audio.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/level/camera_target.h"
#include "game/register.h"
#include "game/shell/player_settings.h"
#include "sdks/sandbox/sandbox.h"

namespace harvona {

namespace fs = std::filesystem;

std::string usage() {
  return "usage: harvona [options]\n"
         "  (no options)       play in a window with sound; F11 switches full screen\n"
         "  --headless         run without a window or sound\n"
         "  --sound            play sound without a window too (not with --drive)\n"
         "  --mute             play in the window without sound\n"
         "  --screenshot FILE  write the start scene's frame after one second as PNG and exit\n"
         "  --data-dir DIR     keep saved progress in DIR\n"
         "  --drive FILE|-     read automation commands (JSON lines) from FILE or standard input\n"
         "  --autoplay LEVELS  the built-in driver plays the levels (all, 7, 0-14 or 0,4,9-12) and\n"
         "                     prints how each went; exits 0 when every one was won\n"
         "  --tractor N        the tractor (0 to 3) it drives, 0 when not given\n"
         "  --content DIR      load the game's content from DIR\n"
         "  --seed N           seed of the game's random numbers (default 1)\n"
         "  --sandbox-ads S    how the sandbox ad networks answer: a .json file or\n"
         "                     NETWORK.FORMAT.KEY=VALUE,... (AdMob.rewarded.fillRate=0)\n"
         "  --url-opener PROG  open links with PROG (default xdg-open in a window; runs\n"
         "                     without one only record them)\n"
         "  --help             show this text\n";
}

std::optional<AppOptions> parseArgs(int argc, char** argv, std::string& error) {
  AppOptions o;
  o.contentDir = defaultContentDir();
  bool tractorGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. Whatever comes next is taken, which is how a lone - reaches --drive.
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--screenshot") {
      auto v = value("a .png file");
      if (!v) return std::nullopt;
      o.screenshot = *v;
    } else if (a == "--sound") {
      o.sound = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--data-dir") {
      auto v = value("a folder");
      if (!v) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--drive") {
      auto v = value("a file or -");
      if (!v) return std::nullopt;
      o.drive = *v;
    } else if (a == "--autoplay") {
      auto v = value("the levels to play");
      if (!v) return std::nullopt;
      // parseLevels fills in error itself, so a failure is only passed on.
      o.autoplay = autoplay::parseLevels(*v, error);
      if (!o.autoplay) return std::nullopt;
    } else if (a == "--tractor") {
      auto v = value("a tractor 0 to 3");
      if (!v) return std::nullopt;
      // One character is required, so the digit arithmetic below cannot leave 0 to 3: "3" passes,
      // while "4", "03" and an empty value are refused.
      if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] >= '0' + autoplay::kTractorCount) {
        error = "--tractor needs a tractor 0 to 3";
        return std::nullopt;
      }
      tractorGiven = true;
      o.tractor = (*v)[0] - '0';
    } else if (a == "--content") {
      auto v = value("a folder");
      if (!v) return std::nullopt;
      o.contentDir = *v;
    } else if (a == "--seed") {
      auto v = value("a number");
      if (!v) return std::nullopt;
      char* end = nullptr;
      unsigned long n = std::strtoul(v->c_str(), &end, 10);
      // strtoul stops at the first character it cannot use, so "12x" leaves end at the x and is
      // refused. An empty value needs its own test, because end then already stands at the
      // terminating zero.
      if (v->empty() || *end) {
        error = "--seed needs a number";
        return std::nullopt;
      }
      o.seed = static_cast<uint32_t>(n);
    } else if (a == "--sandbox-ads") {
      auto v = value("settings or a .json file");
      if (!v) return std::nullopt;
      if (!v->ends_with(".json")) {
        // A throwaway table tries the settings, so a mistake is reported before a world is built.
        // A .json file is not opened until applySandboxAds.
        hv::sdks::BehaviourTable check;
        if (auto r = check.applyOption(*v); !r) {
          error = "--sandbox-ads: " + r.error();
          return std::nullopt;
        }
      }
      o.sandboxAds = *v;
    } else if (a == "--url-opener") {
      auto v = value("a program");
      if (!v) return std::nullopt;
      if (v->empty()) {
        error = "--url-opener needs a program";
        return std::nullopt;
      }
      o.urlOpener = *v;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Checked after the loop, so --tractor may come before or after --autoplay.
  if (tractorGiven && !o.autoplay) {
    error = "--tractor goes with --autoplay";
    return std::nullopt;
  }
  return o;
}

// An empty variable counts as unset, and a relative XDG_DATA_HOME is ignored. Without HOME the
// result is relative to the working directory: ./.local/share/harvona.
fs::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "harvona";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "harvona";
}

// An executable at /opt/x/bin/harvona looks in /opt/x/bin/../share/harvona/content. That folder
// counts only if it holds build.json; otherwise the source path fixed at build time is returned,
// without a check that it exists.
fs::path defaultContentDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path() / ".." / "share" / "harvona" / "content";
    if (fs::exists(installed / "build.json", ec)) return installed;
  }
  return fs::path(HARVONA_SOURCE_DIR) / "content";
}

std::unique_ptr<hv::World> makeGameWorld(const fs::path& contentDir, std::unique_ptr<hv::Preferences> prefs,
                                         uint32_t seed) {
  registerGameTypes();
  auto world = std::make_unique<hv::World>(std::move(prefs));
  aimDrivingCameraAtChosenTractor(*world);
  world->resources.setRoot(contentDir / "resources");
  // Seeded before a scene can load, so the scenes draw their numbers from this seed's sequence.
  world->services.random().seed(seed);
  applyStoredSettings(*world);
  world->setSceneSource(std::make_unique<hv::JsonSceneSource>(contentDir));
  // The sandbox ad networks answer on this world's main loop and show their ads in it.
  auto& sandbox = hv::sdks::Sandbox::instance();
  // The sandbox is one per process, so it has to be tied to the world just made. Its settings file
  // is read here, and applySandboxAds must run later for the command line to win. A settings error
  // is logged and the world is still returned.
  sandbox.attach(*world);
  if (auto r = sandbox.loadSettingsFile(contentDir / hv::sdks::kSandboxSettingsFile); !r) hv::logError(r.error());
  return world;
}

hv::Result<int> applySandboxAds(const std::string& value) {
  auto& sandbox = hv::sdks::Sandbox::instance();
  if (!value.ends_with(".json")) return sandbox.applyOption(value);
  std::error_code ec;
  // A file named by the user must exist, so a mistyped path becomes an error that names it.
  if (!fs::exists(value, ec)) return hv::Failure{value + ": no such file"};
  return sandbox.loadSettingsFile(value);
}

namespace {

// Written by the signal handler and polled once a frame by runHeadless. The handler does nothing
// else, because very little is allowed inside one.
std::atomic<bool> gInterrupted{false};

void onSignal(int) { gInterrupted = true; }

// A sorted set makes two frames comparable whatever order findAll returns the buttons in; buttons
// sharing a path appear once.
std::set<std::string> clickableButtons(hv::World& world) {
  std::set<std::string> out;
  for (auto* b : world.findAll<hv::Button>())
    if (b->canReceive()) out.insert(b->object().path());
  return out;
}

}  // namespace

bool loadFirstScene(hv::World& world) {
  // front() on an empty list is undefined, so this test has to come first.
  if (world.buildOrder().empty()) {
    hv::logError("the build list has no scenes");
    return false;
  }
  return world.loadSceneNow(world.buildOrder().front());
}

// Returns 1 when the first scene does not load, and 0 after quit or an interrupt.
int runHeadless(hv::World& world, std::istream& in, std::ostream& out) {
  // Registered before the first load so that scene can be announced too.
  world.onSceneLoaded([&out](hv::Scene& s) { out << "scene: " << s.name << std::endl; });
  if (!loadFirstScene(world)) return 1;
  out << "running without a window; type a button's path to click it, or quit" << std::endl;

  // getline blocks, so reading has its own thread and the frames keep running while nobody types.
  std::thread reader([&world, &in] {
    std::string line;
    while (std::getline(in, line)) {
      // The task takes its own copy of line, because the reader overwrites the variable with the
      // next input, possibly before the task runs.
      world.dispatcher.post([&world, line] {
        if (line == "quit") {
          world.services.quit();
          return;
        }
        // An unknown path, an object without a button and a refused click all end in the same
        // warning.
        hv::SceneObject* o = world.findPath(line);
        auto* b = o ? o->getComponent<hv::Button>() : nullptr;
        if (!b || !b->click()) hv::logWarning("no clickable button at '" + line + "'");
      });
    }
  });
  reader.detach();  // blocked in getline until input ends; the process exit reclaims it

  // From here on an interrupt lets the current frame finish and ends the loop normally instead of
  // killing the process.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  using clock = std::chrono::steady_clock;
  const auto frame = std::chrono::microseconds(16667);
  auto next = clock::now();
  std::set<std::string> shown;
  while (!world.services.quitRequested() && !gInterrupted) {
    world.step(1.0f / 60.0f);
    auto now = clickableButtons(world);
    // Printed only on a change. shown starts empty, so nothing is printed until a button first
    // becomes clickable.
    if (now != shown) {
      shown = now;
      out << "buttons:";
      for (auto& b : shown) out << " [" << b << "]";
      out << std::endl;
    }
    // The deadline moves on from the previous deadline, not from the current time, so small
    // oversleeps do not add up. After a 50 ms frame the next sleeps return at once until the loop
    // has caught up.
    next += frame;
    std::this_thread::sleep_until(next);
  }
  out << "bye" << std::endl;
  return 0;
}

int runApp(const AppOptions& options) {
  // Autoplay builds its own world, so only the content folder, levels and tractor are passed on;
  // the data folder, seed and ad settings play no part.
  if (options.autoplay) return autoplay::runAutoplay(options.contentDir, *options.autoplay, options.tractor, std::cout);
  fs::path dataDir;
  if (options.dataDir) {
    dataDir = *options.dataDir;
  } else if (options.drive || options.screenshot) {
    // An automated run never touches the player's own progress.
    std::string tmpl = (fs::temp_directory_path() / "harvona-drive-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and tmpl names the new
    // folder afterwards.
    if (!mkdtemp(tmpl.data())) {
      std::cerr << "harvona: cannot make a temporary data folder\n";
      return 1;
    }
    dataDir = tmpl;
  } else {
    dataDir = defaultDataDir();
  }
  auto world = makeGameWorld(options.contentDir, hv::openSqlitePreferences(dataDir / "prefs.sqlite3"), options.seed);
  // Must follow makeGameWorld, which loads the content's own ad settings; values set here replace
  // those. A bad value exits with 2, other failures here with 1.
  if (options.sandboxAds) {
    if (auto r = applySandboxAds(*options.sandboxAds); !r) {
      std::cerr << "harvona: --sandbox-ads: " << r.error() << "\n";
      return 2;
    }
  }

  if (options.urlOpener) world->services.setUrlOpener(hv::programUrlOpener(world->services, *options.urlOpener));
  if (options.drive) {
    hv::Log::instance().setEcho(false);
    if (*options.drive == "-") return runDriver(*world, std::cin, std::cout);
    std::ifstream file(*options.drive);
    if (!file) {
      std::cerr << "harvona: cannot read " << *options.drive << "\n";
      return 1;
    }
    return runDriver(*world, file, std::cout);
  }
  if (options.screenshot) {
    if (world->buildOrder().empty() || !world->loadSceneNow(world->buildOrder().front())) return 1;
    // Sixty steps of 1/60 s make one second of game time. Nothing sleeps in between, so it passes
    // as fast as the machine allows.
    for (int i = 0; i < 60; ++i) world->step(1.0f / 60.0f);
    std::string error = Screenshots().take(*world, *options.screenshot);
    if (!error.empty()) {
      std::cerr << "harvona: " << error << "\n";
      return 1;
    }
    std::cout << "wrote " << *options.screenshot << std::endl;
    return 0;
  }
  if (!options.headless) {
    std::string why;
    WindowRunOptions window{.sound = !options.mute};
    if (options.urlOpener) window.urlOpener = *options.urlOpener;
    // A returned code means the window ran and its result is final. No code means no window
    // opened, and control falls through to the run without one.
    if (auto code = runWindow(*world, window, why)) return *code;
    std::cout << "harvona: no display (" << why << "); running without a window" << std::endl;
  }
  // Reached with --headless and also when no window opened; in both cases sound depends on --sound
  // alone, not on --mute.
  if (options.sound) hv::installMixerAudio(*world);
  return runHeadless(*world, std::cin, std::cout);
}

}  // namespace harvona
