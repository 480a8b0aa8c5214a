#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"

namespace hv {

namespace {

const char* kFlatVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform vec4 uRect;  // left, bottom, right, top in clip space
void main() {
  gl_Position = vec4(mix(uRect.xy, uRect.zw, aCorner), 0.0, 1.0);
}
)";

const char* kFlatFragment = R"(
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  fragColor = uColor;
}
)";

}  // namespace

struct UiRenderer::Gl {
  GLuint flatProgram = 0;
  GLint uRect = -1, uFlatColor = -1;
  GLuint quadVao = 0, quadVbo = 0;

  ~Gl() {
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteProgram(flatProgram);
  }
};

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() = default;

std::string UiRenderer::init() {
  auto g = std::make_unique<Gl>();
  std::string error;
  g->flatProgram = linkProgram(kFlatVertex, kFlatFragment, error);
  if (!g->flatProgram) return error;
  g->uRect = glGetUniformLocation(g->flatProgram, "uRect");
  g->uFlatColor = glGetUniformLocation(g->flatProgram, "uColor");

  const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenVertexArrays(1, &g->quadVao);
  glBindVertexArray(g->quadVao);
  glGenBuffers(1, &g->quadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g->quadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
  gl_ = std::move(g);
  return {};
}

void UiRenderer::draw(World& world, glm::ivec2, TextureCache&) {
  if (!gl_) return;
  Gl& g = *gl_;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.flatProgram);
  glBindVertexArray(g.quadVao);
  glm::vec2 screen{static_cast<float>(world.services.screenWidth()), static_cast<float>(world.services.screenHeight())};
  if (screen.x > 0 && screen.y > 0) {
    std::vector<Canvas*> canvases;
    for (auto* c : world.findAll<Canvas>())
      if (c->isActiveAndEnabled()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    auto drawImages = [&](SceneObject& o) {
      for (auto* image : o.getComponents<Image>()) {
        if (!image->isActiveAndEnabled() || image->color.w <= 0.0f) continue;
        // A canvas fills the screen.
        Rect full{0, 0, screen.x, screen.y};
        if (!o.getComponent<Canvas>()) {
          auto* rect = o.getComponent<UiRect>();
          if (!rect) continue;
          full = rect->screenRect(screen);
        }
        Rect r = image->filledRect(full);
        if (r.w <= 0 || r.h <= 0) continue;
        glm::vec4 clip{r.x / screen.x * 2 - 1, r.y / screen.y * 2 - 1, (r.x + r.w) / screen.x * 2 - 1,
                       (r.y + r.h) / screen.y * 2 - 1};
        glUniform4fv(g.uRect, 1, glm::value_ptr(clip));
        glUniform4fv(g.uFlatColor, 1, glm::value_ptr(image->color));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      }
    };
    // Parents before children; a nested canvas is drawn in its own turn.
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
      drawImages(o);
      for (int i = 0; i < o.childCount(); ++i) {
        SceneObject* c = o.child(i);
        if (c->activeInHierarchy() && !c->getComponent<Canvas>()) walk(*c);
      }
    };
    for (auto* c : canvases) walk(c->object());
  }
  glBindVertexArray(0);
}

}  // namespace hv
