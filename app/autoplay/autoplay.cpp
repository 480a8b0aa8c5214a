/*
 * Plays levels one after another in a single world and reports how each went. parseLevels turns
 * the text into level numbers, runAutoplay passes each to playLevel, and resultLine formats the
 * outcome. Within a level the world steps first, then the outcome is checked, and only then does
 * LevelPlan act through the player's hands. LevelPlan holds one stage at a time and picks the next
 * from what the level shows once the current one is finished.
 */
#include "app/autoplay/autoplay.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/app.h"
#include "app/autoplay/player.h"
#include "engine/core/log.h"
#include "game/shell/shell.h"

namespace harvona::autoplay {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kLevelLimit = 600.0;  // s of game time
constexpr float kRouteKmh = 25.0f;
constexpr float kHaulKmh = 15.0f;  // a loaded trolley at a sensible pace

// Two characters at most keep the sum far from overflow. "07" gives 7, "25" is out of range, and
// an empty string is refused, which also rejects half-open ranges such as "3-".
std::optional<int> levelNumber(std::string_view s) {
  if (s.empty() || s.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n >= kLevelCount) return std::nullopt;
  return n;
}

}  // namespace

// Order and repeats are kept: "0-2,1" gives 0, 1, 2, 1, and level 1 is played twice.
std::optional<std::vector<int>> parseLevels(std::string_view text, std::string& error) {
  std::vector<int> out;
  if (text == "all") {
    for (int i = 0; i < kLevelCount; ++i) out.push_back(i);
    return out;
  }
  auto bad = [&](std::string_view part) {
    error = "--autoplay: '" + std::string(part) + "' is not a level 0 to 24, a range like 0-14, or all";
    return std::nullopt;
  };
  size_t begin = 0;
  // The <= lets a trailing comma count as an empty last part. For "4," begin becomes 2, equal to
  // the size, and the empty part is refused; empty text fails the same way.
  while (begin <= text.size()) {
    const size_t comma = text.find(',', begin);
    const std::string_view part = text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    const size_t dash = part.find('-');
    if (dash == std::string_view::npos) {
      auto n = levelNumber(part);
      if (!n) return bad(part);
      out.push_back(*n);
    } else {
      auto from = levelNumber(part.substr(0, dash)), to = levelNumber(part.substr(dash + 1));
      if (!from || !to || *from > *to) return bad(part);
      for (int i = *from; i <= *to; ++i) out.push_back(i);
    }
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return out;
}

namespace {

// The stages of one level, chosen as a player would from what the level shows.
class LevelPlan {
public:
  explicit LevelPlan(Player& p) : p_(p) { stage_ = walkToTheDoor(); }

  const char* stageName() const { return stage_ ? stage_->name() : "done"; }

  // One frame; `problem` set when the level cannot be played on.
  void step(std::string& problem) {
    if (!stage_) return;
    if (!stage_->step(p_, problem)) return;
    // Keys held by the finished stage must not carry over into the next one, which takes its first
    // step a frame later.
    p_.hands.releaseAll();
    stage_ = next();
  }

private:
  // done_ counts finished stages. With a trolley waiting, 3 couples it and 4 follows the route.
  // Without one, the extra ++done_ makes up for the skipped stage, so the route is followed at
  // once and the next call is 5 either way.
  std::unique_ptr<Stage> next() {
    switch (++done_) {
      case 1: return getIn();
      case 2: return confirmObjective();
      case 3:
        if (p_.sight.waitingTrolley()) {
          hauling_ = true;
          return coupleTrolley();
        }
        ++done_;
        [[fallthrough]];
      case 4: return followRoute(hauling_ ? kHaulKmh : kRouteKmh);
      // Neither of these stages ever reports itself finished; the level ends through the checks in
      // playLevel.
      case 5: return p_.sight.fieldLevel() ? workField() : parkInBay(hauling_ ? kHaulKmh : kRouteKmh);
      default: return nullptr;
    }
  }

  Player& p_;
  std::unique_ptr<Stage> stage_;
  int done_ = 0;
  bool hauling_ = false;
};

}  // namespace

// Returns on a win, a loss, a stage's problem, a quit request or the time limit. Game time is what
// counts against the limit, so a slow machine gets as many frames as a fast one.
LevelResult playLevel(hv::World& world, int level, int tractor, double limitSeconds) {
  using clock = std::chrono::steady_clock;
  const auto started = clock::now();
  LevelResult r;
  r.level = level;
  // As the mission selection starts a level: its mode, the tractor and the level.
  world.prefs().setInt("Env", level >= 15 ? 1 : 0);
  world.prefs().setInt("SelectedVehicle", tractor);
  General::CurrentLevel = level;
  Player player(world, tractor);
  player.dt = kFrame;
  auto finish = [&](bool won, std::string why) {
    // Keys held now would still be down in the next level.
    player.hands.releaseAll();
    r.won = won;
    r.why = std::move(why);
    r.realSeconds = std::chrono::duration<double>(clock::now() - started).count();
    return r;
  };
  if (!world.loadSceneNow("GamePlay")) return finish(false, "the level did not load");

  LevelPlan plan(player);
  std::string problem;
  while (true) {
    world.step(kFrame);
    r.gameSeconds += world.time.deltaTime;
    // Tested before the loss and the limit, so a win in the very frame that passes the limit still
    // counts.
    if (player.sight.won()) return finish(true, {});
    if (std::string lost = player.sight.lost(); !lost.empty()) return finish(false, lost + " while " + plan.stageName());
    if (r.gameSeconds > limitSeconds) return finish(false, std::string("gave up while ") + plan.stageName());
    // Runs after the world's step, so the stage decides on the positions of this frame.
    plan.step(problem);
    if (!problem.empty()) return finish(false, problem + " while " + plan.stageName());
    if (world.services.quitRequested()) return finish(false, "the game quit");
  }
}

// Gives, for example, "level 7 tractor 2: lost (gave up while parking), 600.0 s game, 12.34 s
// real".
std::string resultLine(const LevelResult& r, int tractor) {
  char times[96];
  std::snprintf(times, sizeof times, "%.1f s game, %.2f s real", r.gameSeconds, r.realSeconds);
  return "level " + std::to_string(r.level) + " tractor " + std::to_string(tractor) + ": " +
         (r.won ? std::string("won") : "lost (" + r.why + ")") + ", " + times;
}

int runAutoplay(const std::filesystem::path& contentDir, const std::vector<int>& levels, int tractor,
                std::ostream& out) {
  hv::Log::instance().setEcho(false);
  // Nothing of the player's own progress is read or written.
  auto world = makeGameWorld(contentDir, hv::makeMemoryPreferences());
  // A lost level does not stop the run; the remaining ones are still played, and the exit code is
  // 0 only if all were won.
  int won = 0;
  double game = 0.0, real = 0.0;
  for (int level : levels) {
    const LevelResult r = playLevel(*world, level, tractor, kLevelLimit);
    out << resultLine(r, tractor) << std::endl;
    won += r.won ? 1 : 0;
    game += r.gameSeconds;
    real += r.realSeconds;
  }
  char figures[128];
  // The last figure is the speed-up: 1200 s of game in 10 s real prints 120x. The test avoids
  // dividing by zero when no real time was measured.
  std::snprintf(figures, sizeof figures, "%.1f s game in %.2f s real (%.0fx)", game, real,
                real > 0.0 ? game / real : 0.0);
  out << "autoplay: " << won << " of " << levels.size() << " levels won with tractor " << tractor << ", " << figures
      << std::endl;
  return won == static_cast<int>(levels.size()) ? 0 : 1;
}

}  // namespace harvona::autoplay
