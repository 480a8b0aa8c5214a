#pragma once
// Scenes and templates from JSON files under a content folder:
//   build.json            {"scenes": ["Splash", "Menu", "GamePlay"]}
//   scenes/<Name>.json    {"objects": [ <object>, ... ]}
//   templates/<Name>.json <object>
// The format is described in docs/content-format.md.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace hv {

class JsonSceneSource : public SceneSource {
public:
  // Limits of one file and one build, so no content can exhaust the stack or the
  // memory: the size of a file; levels of '[' and '{' in it; objects nested in
  // objects, counted through templates; objects one build makes, template copies
  // included (counted before anything is built).
  static constexpr size_t kMaxFileBytes = size_t(16) << 20;
  static constexpr int kMaxJsonNesting = 256;
  static constexpr int kMaxObjectNesting = 100;
  static constexpr size_t kMaxObjects = 100'000;
  static constexpr int kMaxTemplateDepth = 16;  // templates within templates

  // Reads build.json now; a missing or bad build list is logged and leaves it empty.
  explicit JsonSceneSource(std::filesystem::path contentDir);

  std::vector<std::string> buildOrder() const override { return buildOrder_; }
  std::unique_ptr<Scene> build(std::string_view name, const std::function<void(float)>& progress,
                               std::string& error) override;

  // A detached object tree from templates/<name>.json, for World::instantiate.
  std::unique_ptr<SceneObject> buildTemplate(std::string_view name, std::string& error);
  // A scene from JSON text; `file` names it in error lines.
  std::unique_ptr<Scene> buildFromText(std::string_view sceneName, const std::string& text, const std::string& file,
                                       const std::function<void(float)>& progress, std::string& error);

  const std::filesystem::path& contentDir() const { return dir_; }

  // Scenes are built while their text is read, and from the parsed document only
  // when that gives up (every fault among the reasons). Off: always from the
  // document, for comparing the two.
  void setStreamed(bool on) { streamed_ = on; }

private:
  std::filesystem::path dir_;
  bool streamed_ = true;
  std::vector<std::string> buildOrder_;
};

}  // namespace hv
