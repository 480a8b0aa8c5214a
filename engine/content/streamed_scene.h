#pragma once
// Scenes built while their text is read: one pass, objects made as their keys
// arrive, no document of the whole file and no object paths. It takes on
// well-formed content only: at the first thing it does not take on (every
// fault, and a few rare shapes such as escaped names) it gives up and answers
// nullptr, and the caller builds from the parsed document, which words the error.
// Both must build the same scene from the same text (tests compare them).
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/scene.h"

namespace hv {

// `nestingChecked`: the caller has already found the text within
// JsonSceneSource::kMaxJsonNesting levels (a long file is looked at once).
std::unique_ptr<Scene> buildStreamedScene(std::string_view sceneName, std::string_view text,
                                          const std::filesystem::path& contentDir,
                                          const std::function<void(float)>& progress, bool nestingChecked = false);

}  // namespace hv
