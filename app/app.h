#pragma once
// Setting up and running the game outside of main(), so tests can do it too.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/world.h"

namespace harvona {

struct AppOptions {
  bool headless = false;
  bool help = false;
  std::optional<std::string> screenshot;  // write one frame as PNG and exit
  bool sound = false;  // --sound: sound in a run without a window too
  bool mute = false;   // --mute: no sound in the window
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::string> drive;  // a file, or "-" for standard input
  std::optional<std::vector<int>> autoplay;  // levels the built-in driver plays
  int tractor = 0;                           // with --autoplay
  std::filesystem::path contentDir;
  uint32_t seed = 1;
  // --sandbox-ads: behaviour of the sandbox ad networks, as a JSON file or as
  // NETWORK.FORMAT.KEY=VALUE,... (docs/sdks.md); applied over content/ads/sandbox.json.
  std::optional<std::string> sandboxAds;
  // --url-opener: the program links are opened with; a window's default is
  // xdg-open, a run without one only records them.
  std::optional<std::string> urlOpener;
};

// Applies --sandbox-ads to the sandbox: the number of values set, or the fault.
hv::Result<int> applySandboxAds(const std::string& value);

// nullopt and a message on bad arguments.
std::optional<AppOptions> parseArgs(int argc, char** argv, std::string& error);
std::string usage();

// $XDG_DATA_HOME/harvona, else ~/.local/share/harvona.
std::filesystem::path defaultDataDir();
// The shipped content: next to the executable when installed, else the source tree.
std::filesystem::path defaultContentDir();

// A world with the game's types, the content's scenes and the given preference store.
std::unique_ptr<hv::World> makeGameWorld(const std::filesystem::path& contentDir,
                                         std::unique_ptr<hv::Preferences> prefs, uint32_t seed = 1);

// Loads the build list's first scene now; false (logged) when there is none or it fails.
bool loadFirstScene(hv::World& world);

// Runs in real time without a window, printing the scene flow; typed lines click
// buttons by path. Returns the exit code.
int runHeadless(hv::World& world, std::istream& in, std::ostream& out);

// The window run (no --headless, --drive or --screenshot) falls back to the run
// without a window, with one line saying why, when no window opens.
int runApp(const AppOptions& options);

}  // namespace harvona
