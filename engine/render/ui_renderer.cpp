#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/texture_cache.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/round_mask.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace hv {

namespace {

// Sizes in UI units, so the look is the same at every window size.
constexpr float kCorner = 10.0f;
constexpr float kButtonEdge = 5.0f;
constexpr float kPressDepth = 3.0f;
// A light label's shadow drops by this share of its pixel size.
constexpr float kTextShadow = 0.05f;

glm::mat3 translation(glm::vec2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

glm::mat3 rotation(float degrees) {
  float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  glm::mat3 m(1.0f);
  m[0] = {c, s, 0.0f};
  m[1] = {-s, c, 0.0f};
  return m;
}

bool axisAligned(const glm::mat3& m) { return std::abs(m[0][1]) < 1e-6f && std::abs(m[1][0]) < 1e-6f; }

// What a parent hands down to everything under it.
struct Look {
  glm::mat3 toFrame{1.0f};  // layout pixels to frame pixels
  float grey = 0.0f;        // 0..1 towards the colour's own grey
  float fade = 1.0f;        // alpha factor
  glm::vec3 clip{0.0f, 0.0f, -1.0f};
};

glm::vec4 shaded(glm::vec4 c, const Look& look) {
  float grey = glm::dot(glm::vec3(c), glm::vec3(0.299f, 0.587f, 0.114f));
  glm::vec3 rgb = glm::mix(glm::vec3(c), glm::vec3(grey), look.grey);
  return {rgb, c.w * look.fade};
}

glm::vec4 darker(glm::vec4 c, float f) { return {glm::vec3(c) * f, c.w}; }

struct Pass {
  World& world;
  TextureCache& textures;
  TextCache& text;
  UiBatch& batch;
  glm::vec2 screen;  // UI units
  glm::vec2 scale;   // frame pixels per UI unit
  std::vector<const Component*> pressed;
  int texts = 0;

  float px(float units) const { return units * scale.y; }

  Rect toPixels(const Rect& r) const { return {r.x * scale.x, r.y * scale.y, r.w * scale.x, r.h * scale.y}; }

  bool coversScreen(const Rect& r) const {
    return r.x <= 0.5f && r.y <= 0.5f && r.x + r.w >= screen.x - 0.5f && r.y + r.h >= screen.y - 0.5f;
  }

  // A quad over the rectangle, in its colour or texture.
  UiQuad shape(const Rect& r, const Look& look, GLuint texture, bool sharp) const {
    UiQuad q;
    glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
    q.toFrame = look.toFrame * translation(glm::vec2(r.x, r.y) + half);
    q.half = half;
    q.texture = texture;
    q.clip = look.clip;
    // A picture brings its own outline; its soft edge would wrap around.
    if (!texture && !sharp) {
      q.radius = std::min(px(kCorner), 0.25f * std::min(r.w, r.h));
      q.softness = 1.0f;
      q.margin = 1.0f;
    }
    return q;
  }

  void image(const Image& image, const Rect& layout, const Rect& r, const Look& look, const Look& unpressed,
             const Button* button, bool isPressed) {
    if (image.filled && image.fillAmount() <= 0.0f) return;
    GLuint texture = textures.get(world.resources, image.sprite).id;
    UiQuad q = shape(r, look, texture, coversScreen(layout));
    q.clamped = true;
    if (image.filled && (image.fillMethod == 0 || image.fillMethod == 1)) {
      Rect f = image.filledRect(r);
      glm::vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
      // Only the moving side is cut; the others keep their soft edge.
      if (image.fillMethod == 0 && image.fillOrigin == 1) q.cut.x = f.x - centre.x;
      if (image.fillMethod == 0 && image.fillOrigin != 1) q.cut.z = f.x + f.w - centre.x;
      if (image.fillMethod == 1 && image.fillOrigin == 1) q.cut.y = f.y - centre.y;
      if (image.fillMethod == 1 && image.fillOrigin != 1) q.cut.w = f.y + f.h - centre.y;
    } else if (image.filled && image.fillMethod == 2) {
      q.radial = image.fillAmount();
    }
    glm::vec4 color = image.color;
    if (button && !coversScreen(layout) && color.w > 0.9f) {
      UiQuad edge = q;
      glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
      edge.toFrame = unpressed.toFrame * translation(glm::vec2(r.x, r.y - px(kButtonEdge)) + half);
      edge.color = shaded(darker(color, 0.62f), look);
      batch.add(edge);
    }
    if (isPressed) color = darker(color, 0.8f);
    q.color = shaded(color, look);
    batch.add(q);
  }

  void rawImage(const RawImage& raw, const Rect& layout, const Rect& r, const Look& look) {
    GLuint texture = textures.get(world.resources, raw.texture).id;
    UiQuad q = shape(r, look, texture, coversScreen(layout));
    const glm::vec4& uv = raw.uvRect;
    q.uv = {uv.x, uv.y, uv.x + uv.z, uv.y + uv.w};
    // Tiling asks for the texture's repeat.
    q.clamped = std::min(q.uv.x, q.uv.z) >= 0.0f && std::max(q.uv.x, q.uv.z) <= 1.0f &&
                std::min(q.uv.y, q.uv.w) >= 0.0f && std::max(q.uv.y, q.uv.w) <= 1.0f;
    q.color = shaded(raw.color, look);
    batch.add(q);
  }

  // `enlarged`: what the scales of the text's object and its parents make of it.
  void label(const Text& t, const Rect& r, const Look& look, float enlarged) {
    if (t.text.empty() || t.color.w <= 0.0f) return;
    // Content and scales may be anything: keep the sizes to what a texture can be.
    const float pixels = static_cast<float>(t.fontSize) * scale.y * enlarged;
    if (!std::isfinite(pixels) || !std::isfinite(r.w) || pixels < 0.5f || pixels > 4096.0f) return;
    int size = static_cast<int>(std::lround(pixels));
    int align = std::clamp(t.alignment, 0, 8), column = align % 3, row = align / 3;
    int wrap = static_cast<int>(std::clamp(std::floor(r.w), 0.0f, 16384.0f));
    const TextCache::Texture* tex =
        text.get(t.text, size, t.fontSize >= kBoldFrom, wrap, static_cast<TextCache::LineAlign>(column));
    if (!tex) return;
    glm::vec2 size2{static_cast<float>(tex->size.x), static_cast<float>(tex->size.y)};
    float x = column == 0 ? r.x : column == 1 ? r.x + (r.w - size2.x) * 0.5f : r.x + r.w - size2.x;
    float y = row == 0 ? r.y + r.h - size2.y : row == 1 ? r.y + (r.h - size2.y) * 0.5f : r.y;
    UiQuad q;
    q.half = size2 * 0.5f;
    q.toFrame = look.toFrame * translation(glm::vec2(x, y) + q.half);
    if (axisAligned(q.toFrame)) {
      // Whole pixels keep the glyphs as SDL_ttf drew them.
      glm::vec2 corner = glm::vec2(q.toFrame * glm::vec3(-q.half, 1.0f));
      q.toFrame = translation(glm::round(corner) - corner) * q.toFrame;
    }
    q.texture = tex->id;
    q.uv = {0.0f, 1.0f, 1.0f, 0.0f};  // texture rows run top down
    q.color = shaded(t.color, look);
    q.clip = look.clip;
    // Light text gets a faint shadow so it reads over the bright sky as well.
    if (glm::dot(glm::vec3(t.color), glm::vec3(0.299f, 0.587f, 0.114f)) > 0.6f) {
      UiQuad shadow = q;
      float drop = std::max(1.0f, std::round(static_cast<float>(size) * kTextShadow));
      shadow.toFrame = translation({0.0f, -drop}) * q.toFrame;
      shadow.color = {0.0f, 0.0f, 0.0f, 0.3f * q.color.w};
      batch.add(shadow);
    }
    batch.add(q);
    ++texts;
  }

  bool held(const Component* c) const { return std::find(pressed.begin(), pressed.end(), c) != pressed.end(); }

  void walk(SceneObject& o, const Look& parent) {
    const bool isCanvas = o.getComponent<Canvas>() != nullptr;
    const UiRect* rect = isCanvas ? nullptr : o.getComponent<UiRect>();
    // A canvas fills the screen; an object without a rectangle draws nothing of its own.
    const UiRect::OnScreen placed = rect ? rect->onScreen(screen) : UiRect::OnScreen{Rect{0, 0, screen.x, screen.y}};
    const Rect& layout = placed.rect;
    Rect r = toPixels(layout);
    Look look = parent;
    if (rect && rect->rotation != 0.0f) {
      glm::vec2 pivot{r.x + r.w * rect->pivot.x, r.y + r.h * rect->pivot.y};
      look.toFrame = look.toFrame * translation(pivot) * rotation(rect->rotation) * translation(-pivot);
    }
    const Button* button = o.getComponent<Button>();
    if (button && !button->isActiveAndEnabled()) button = nullptr;
    const bool isPressed = button && button->canReceive() && held(button);
    if (button && !button->interactable) {
      look.grey = std::max(look.grey, 0.8f);
      look.fade *= 0.55f;
    }
    const Look unpressed = look;
    if (isPressed) look.toFrame = look.toFrame * translation({0.0f, -px(kPressDepth)});
    if (auto* mask = o.getComponent<RoundMask>(); mask && mask->isActiveAndEnabled() && (rect || isCanvas)) {
      glm::vec2 centre = glm::vec2(look.toFrame * glm::vec3(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 1.0f));
      look.clip = {centre, std::max(0.0f, std::min(r.w, r.h) * 0.5f)};
    }

    if (rect || isCanvas) {
      for (auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        const TypeInfo& type = c->type();
        if (type.isA(Image::staticType()))
          image(static_cast<const Image&>(*c), layout, r, look, unpressed, button, isPressed);
        else if (type.isA(RawImage::staticType()))
          rawImage(static_cast<const RawImage&>(*c), layout, r, look);
        else if (type.isA(Text::staticType()))
          label(static_cast<const Text&>(*c), r, look, placed.scale.y);
      }
    }
    for (int i = 0; i < o.childCount(); ++i) {
      SceneObject* c = o.child(i);
      if (!c->activeInHierarchy()) continue;
      // A nested canvas takes its place among its siblings, as the pointer finds
      // it (by the outermost canvas's order); its layout starts again from the screen.
      if (auto* nested = c->getComponent<Canvas>()) {
        if (!nested->enabled()) continue;
        Look inner = look;
        inner.toFrame = glm::mat3(1.0f);
        walk(*c, inner);
      } else {
        walk(*c, look);
      }
    }
  }
};

}  // namespace

struct UiRenderer::Gl {
  UiBatch batch;
  std::unique_ptr<TextCache> text;
};

UiRenderer::UiRenderer(FontFiles fonts) : fonts_(std::move(fonts)) {}
UiRenderer::~UiRenderer() = default;

std::string UiRenderer::init() {
  auto g = std::make_unique<Gl>();
  std::string error = g->batch.init();
  if (!error.empty()) return error;
  g->text = std::make_unique<TextCache>(fonts_);
  gl_ = std::move(g);
  return {};
}

void UiRenderer::draw(World& world, glm::ivec2 frame, TextureCache& textures) {
  if (!gl_) return;
  stats_ = {};
  glm::vec2 screen{static_cast<float>(world.services.screenWidth()), static_cast<float>(world.services.screenHeight())};
  if (screen.x <= 0 || screen.y <= 0 || frame.x < 1 || frame.y < 1) return;
  Pass pass{world, textures, *gl_->text, gl_->batch, screen, glm::vec2(frame) / screen, {}};
  if (auto* ui = world.system<UiSystem>())
    for (const Component* c : ui->held()) pass.pressed.push_back(c);

  std::vector<Canvas*> canvases;
  for (auto* c : world.findAll<Canvas>()) {
    bool outermost = true;
    for (SceneObject* p = c->object().parent(); p && outermost; p = p->parent()) outermost = !p->getComponent<Canvas>();
    if (outermost && c->isActiveAndEnabled()) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  gl_->batch.begin(frame);
  // A camera canvas (renderMode 1) is drawn flat over the scene like an overlay:
  // the pointer reaches both kinds in screen space, so what is seen is what is hit.
  for (auto* c : canvases) pass.walk(c->object(), Look{});
  UiBatch::Stats drawn = gl_->batch.end();
  gl_->text->endFrame();

  stats_.drawCalls = drawn.drawCalls;
  stats_.quads = drawn.quads;
  stats_.texts = pass.texts;
  stats_.textTextures = gl_->text->count();
  stats_.textBytes = gl_->text->bytes();
  stats_.textRenders = gl_->text->renders();
}

}  // namespace hv
