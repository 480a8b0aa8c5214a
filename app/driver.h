#pragma once
// The automation driver: one JSON command per line in, one JSON line out.
// The game advances only through "step". Commands are listed in docs/driver.md.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/screenshot.h"
#include "engine/core/world.h"

namespace harvona {

class Driver {
public:
  // Bounds of a command, so no line can stall the game or the stack (docs/driver.md).
  static constexpr int64_t kMaxStepFrames = 10'000'000;
  static constexpr int64_t kMaxTreeDepth = 1'000'000;
  static constexpr int64_t kMaxDragMoves = 1000;
  static constexpr int kMaxLineNesting = 64;

  explicit Driver(hv::World& world) : world_(world) {}

  // Answers one command; never throws.
  nlohmann::json handle(const nlohmann::json& command);
  // Parses and answers one input line: one JSON line, never throws.
  std::string handleLine(const std::string& line);
  bool quitRequested() const { return quit_; }
  // Every command's "cmd" name (docs/driver.md lists each).
  static std::vector<std::string> commandNames();

private:
  struct Command {
    std::string_view name;
    nlohmann::json (*run)(Driver&, const nlohmann::json&);
  };
  static const std::vector<Command>& commands();
  nlohmann::json dispatch(const nlohmann::json& c);
  nlohmann::json cmdScene();
  nlohmann::json cmdLoad(const nlohmann::json& c);
  nlohmann::json cmdStep(const nlohmann::json& c);
  nlohmann::json cmdButton(const nlohmann::json& c, const std::string& event);
  nlohmann::json cmdKey(const nlohmann::json& c, bool hold);
  nlohmann::json cmdActive(const nlohmann::json& c);
  nlohmann::json cmdGetSet(const nlohmann::json& c, bool set);
  nlohmann::json cmdCall(const nlohmann::json& c);
  nlohmann::json cmdStatic(const nlohmann::json& c);
  nlohmann::json cmdPref(const nlohmann::json& c);
  nlohmann::json cmdSetPref(const nlohmann::json& c);
  nlohmann::json cmdFind(const nlohmann::json& c);
  nlohmann::json cmdTree(const nlohmann::json& c);
  nlohmann::json cmdLog(const nlohmann::json& c);
  nlohmann::json cmdAudio(const nlohmann::json& c);
  nlohmann::json cmdServices();
  nlohmann::json cmdWhere(const nlohmann::json& c);
  nlohmann::json cmdTap(const nlohmann::json& c);
  nlohmann::json cmdDrag(const nlohmann::json& c);
  nlohmann::json cmdScreenshot(const nlohmann::json& c);
  nlohmann::json cmdFrame();
  nlohmann::json cmdDrawn(const nlohmann::json& c);
  nlohmann::json cmdHit(const nlohmann::json& c);
  nlohmann::json cmdButtons();
  nlohmann::json cmdWindow(const nlohmann::json& c);
  // Window pixels (origin top left) and UI points (origin bottom left, y up).
  glm::vec2 toUi(glm::vec2 windowPoint) const;
  glm::vec2 toWindow(glm::vec2 uiPoint) const;
  glm::vec2 windowSize() const;

  hv::SceneObject& object(const nlohmann::json& c);
  hv::Object& component(hv::SceneObject& o, const nlohmann::json& c);

  hv::World& world_;
  Screenshots screenshots_;
  bool quit_ = false;
  glm::ivec2 window_{0, 0};  // 0: as big as the UI space
};

// Loads the first scene of the build, then answers `in` line by line until it
// ends or a quit command. Returns the exit code.
int runDriver(hv::World& world, std::istream& in, std::ostream& out);

}  // namespace harvona
