#pragma once
// The built-in driver: `harvona --autoplay LEVELS [--tractor N]` plays levels of
// the real "GamePlay" scene as a player would, with held keys and taps on the
// on-screen buttons only, and prints one line per level and a summary.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace harvona::autoplay {

inline constexpr int kLevelCount = 25;
inline constexpr int kTractorCount = 4;

// "all", one level ("7"), a range ("0-14") or a list of these ("0,4,9-12"); nullopt
// and a message when a part is not a level 0..24.
std::optional<std::vector<int>> parseLevels(std::string_view text, std::string& error);

struct LevelResult {
  int level = 0;
  bool won = false;
  std::string why;  // what ended a lost level
  double gameSeconds = 0.0;
  double realSeconds = 0.0;
};

// Starts `level` with `tractor` as the mission selection does and plays it to the
// end, or until `limitSeconds` of game time have passed.
LevelResult playLevel(hv::World& world, int level, int tractor, double limitSeconds);

std::string resultLine(const LevelResult& r, int tractor);

// Plays each level in turn in one world; 0 when every one was won.
int runAutoplay(const std::filesystem::path& contentDir, const std::vector<int>& levels, int tractor,
                std::ostream& out);

}  // namespace harvona::autoplay
