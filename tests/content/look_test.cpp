// The shipped screens keep to the look (docs/look.md), measured at the smallest UI
// space a window gets (1280 x 720 units): every label is at least 22 units and fits
// its rectangle in DejaVu Sans, every sprite is a resource, every button lies on the
// screen, and no two buttons of one panel overlap.
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/render/text_cache.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "game/level/hints.h"
#include "game/level/ui_script.h"
#include "support/test_world.h"

namespace {

constexpr glm::vec2 kScreen{1280, 720};
constexpr int kSmallestText = 22;
using hv::kBoldFrom;

const char* const kScenes[] = {"Splash", "Menu", "GamePlay"};

void forEachObject(const hv::SceneObject& o, const std::function<void(const hv::SceneObject&)>& fn) {
  fn(o);
  for (int i = 0; i < o.childCount(); ++i) forEachObject(*o.child(i), fn);
}

std::string where(const std::string& scene, const hv::SceneObject& o) { return scene + ": " + o.path(); }

bool stretched(const hv::UiRect& r) { return r.anchorMin == glm::vec2(0) && r.anchorMax == glm::vec2(1); }

// The panel a button belongs to: its nearest ancestor that covers its parent and is
// drawn (an Image) or stands right under a canvas; a canvas is one too.
const hv::SceneObject* panelOf(const hv::SceneObject& button) {
  for (const hv::SceneObject* p = button.parent(); p; p = p->parent()) {
    if (p->getComponent<hv::Canvas>()) return p;
    auto* r = p->getComponent<hv::UiRect>();
    bool underCanvas = p->parent() && p->parent()->getComponent<hv::Canvas>();
    if (r && stretched(*r) && (p->getComponent<hv::Image>() || underCanvas)) return p;
  }
  return nullptr;
}

bool overlap(const hv::Rect& a, const hv::Rect& b) {
  const float e = 0.5f;  // touching edges are fine
  return a.x < b.x + b.w - e && b.x < a.x + a.w - e && a.y < b.y + b.h - e && b.y < a.y + a.h - e;
}

bool samePlace(const hv::Rect& a, const hv::Rect& b) {
  return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f && std::abs(a.w - b.w) < 0.5f &&
         std::abs(a.h - b.h) < 0.5f;
}

bool inside(const hv::SceneObject& o, const hv::SceneObject& ancestor) {
  for (const hv::SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

class Fonts {
public:
  Fonts() {
    if (TTF_WasInit() == 0 && TTF_Init() == 0) started_ = true;
  }
  ~Fonts() {
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (started_) TTF_Quit();
  }
  TTF_Font* get(int size) {
    bool bold = size >= kBoldFrom;
    auto& f = fonts_[{size, bold}];
    if (!f) {
      hv::FontFiles files = hv::FontFiles::dejaVu();
      f = TTF_OpenFont((bold ? files.bold : files.regular).c_str(), size);
    }
    return f;
  }
  int width(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
  }
  // Wrapped at `wrap` pixels between words and at "\n", as the renderer wraps:
  // the widest line and the number of lines.
  std::pair<int, int> measure(const std::string& text, int size, float wrap) {
    TTF_Font* f = get(size);
    int widest = 0, lines = 0;
    std::stringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph, '\n')) {
      std::stringstream words(paragraph);
      std::string word, line;
      while (words >> word) {
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && width(f, longer) > wrap) {
          widest = std::max(widest, width(f, line));
          ++lines;
          line = word;
        } else {
          line = longer;
        }
      }
      widest = std::max(widest, width(f, line));
      ++lines;
    }
    return {widest, lines};
  }

private:
  bool started_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

class Look : public ::testing::Test {
protected:
  std::unique_ptr<hv::Scene> build(const std::string& name) {
    std::string error;
    auto scene = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource())->build(name, {}, error);
    EXPECT_TRUE(scene) << name << ": " << error;
    return scene;
  }
  void forEachInScenes(const std::function<void(const std::string&, const hv::SceneObject&)>& fn) {
    for (const char* name : kScenes) {
      auto scene = build(name);
      if (!scene) continue;
      for (auto& root : scene->roots) forEachObject(*root, [&](const hv::SceneObject& o) { fn(name, o); });
    }
  }
  // Where the text does not fit its rectangle, else empty.
  std::string misfit(const std::string& text, int size, const hv::Rect& r) {
    auto [widest, lines] = fonts.measure(text, size, r.w);
    const int height = lines * TTF_FontLineSkip(fonts.get(size));
    if (widest <= r.w && height <= r.h + 2) return {};
    std::ostringstream out;
    out << "'" << text << "' at " << size << " needs " << widest << " x " << height << ", has " << r.w << " x " << r.h;
    return out.str();
  }

  testing_support::TestWorld w;
  Fonts fonts;
};

TEST_F(Look, TextIsAtLeastTheSmallestSizeAndFitsItsRectangle) {
  ASSERT_TRUE(fonts.get(kSmallestText)) << "DejaVu Sans is missing: " << TTF_GetError();
  ASSERT_TRUE(fonts.get(kBoldFrom));
  int checked = 0;
  forEachInScenes([&](const std::string& scene, const hv::SceneObject& o) {
    for (auto* t : o.getComponents<hv::Text>()) {
      EXPECT_GE(t->fontSize, kSmallestText) << where(scene, o);
      auto* rect = o.getComponent<hv::UiRect>();
      if (!rect || t->text.empty()) continue;
      EXPECT_EQ(misfit(t->text, t->fontSize, rect->screenRect(kScreen)), "") << where(scene, o);
      ++checked;
    }
  });
  EXPECT_GT(checked, 100);
}

// The objectives are typed into one box at run time: each must fit it.
TEST_F(Look, EveryObjectiveFitsTheObjectiveBox) {
  auto scene = build("GamePlay");
  ASSERT_TRUE(scene);
  harvona::UIScript* ui = nullptr;
  for (auto& r : scene->roots)
    if (!ui) ui = r->getComponentInChildren<harvona::UIScript>(true);
  ASSERT_TRUE(ui && ui->objText);
  auto* rect = ui->objText->object().getComponent<hv::UiRect>();
  ASSERT_TRUE(rect);
  ASSERT_FALSE(ui->objTextArray.empty());
  for (const std::string& goal : ui->objTextArray)
    EXPECT_EQ(misfit(goal, ui->objText->fontSize, rect->screenRect(kScreen)), "");
}

// The hints are set into one card at run time: one for each, each on one line of it.
TEST_F(Look, EveryHintFitsItsCardOnOneLine) {
  auto scene = build("GamePlay");
  ASSERT_TRUE(scene);
  harvona::Hints* hints = nullptr;
  for (auto& r : scene->roots)
    if (!hints) hints = r->getComponentInChildren<harvona::Hints>(true);
  ASSERT_TRUE(hints && hints->label);
  auto* rect = hints->label->object().getComponent<hv::UiRect>();
  ASSERT_TRUE(rect);
  ASSERT_EQ(hints->texts.size(), static_cast<size_t>(harvona::kHintCount));
  const hv::Rect box = rect->screenRect(kScreen);
  // The card holds one line only, so a hint that fits it does not wrap.
  EXPECT_LT(box.h + 2, 2 * TTF_FontLineSkip(fonts.get(hints->label->fontSize)));
  for (const std::string& hint : hints->texts) {
    EXPECT_FALSE(hint.empty());
    EXPECT_EQ(misfit(hint, hints->label->fontSize, box), "");
  }
}

TEST_F(Look, EverySpriteIsAResource) {
  int sprites = 0;
  forEachInScenes([&](const std::string& scene, const hv::SceneObject& o) {
    std::vector<std::string> names;
    for (auto* i : o.getComponents<hv::Image>()) names.push_back(i->sprite);
    for (auto* i : o.getComponents<hv::RawImage>()) names.push_back(i->texture);
    for (const std::string& n : names) {
      if (n.empty()) continue;
      EXPECT_TRUE(w->resources.resolve(n).has_value()) << where(scene, o) << " shows '" << n << "'";
      ++sprites;
    }
  });
  EXPECT_GT(sprites, 10);
}

TEST_F(Look, ButtonsLieOnTheScreenAndOnePanelsButtonsDoNotOverlap) {
  for (const char* name : kScenes) {
    SCOPED_TRACE(name);
    auto scene = build(name);
    if (!scene) continue;
    struct Placed {
      const hv::SceneObject* object;
      const hv::SceneObject* panel;
      hv::Rect rect;
    };
    std::vector<Placed> buttons;
    for (auto& root : scene->roots)
      forEachObject(*root, [&](const hv::SceneObject& o) {
        auto* rect = o.getComponent<hv::UiRect>();
        if (!o.getComponent<hv::Button>() || !rect) return;
        hv::Rect r = rect->screenRect(kScreen);
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= kScreen.x + 0.5f && r.y + r.h <= kScreen.y + 0.5f)
            << o.path() << " at " << r.x << "," << r.y << " " << r.w << " x " << r.h;
        buttons.push_back({&o, panelOf(o), r});
      });
    EXPECT_FALSE(buttons.empty());
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Placed &a = buttons[i], &b = buttons[j];
        // Alternates shown one at a time share one place; a button may sit on a button.
        if (a.panel != b.panel || samePlace(a.rect, b.rect) || inside(*a.object, *b.object) ||
            inside(*b.object, *a.object))
          continue;
        EXPECT_FALSE(overlap(a.rect, b.rect)) << a.object->path() << " and " << b.object->path();
      }
  }
}

// The driving controls and the level HUD's buttons show together on two canvases:
// a control under a button takes no press, and a press meant for it lands on the
// button (the steering switch once stood under Reset, which respawns).
TEST_F(Look, NoDrivingControlLiesUnderOrOverAHudButton) {
  auto scene = build("GamePlay");
  ASSERT_TRUE(scene);
  const hv::SceneObject *hud = nullptr, *drive = nullptr;
  for (auto& r : scene->roots) {
    if (r->name() == "Canvas") hud = r->find("HUD");
    if (r->name() == "DriveCanvas") drive = r.get();
  }
  ASSERT_TRUE(hud && drive);
  std::vector<const hv::SceneObject*> buttons, controls;
  forEachObject(*hud, [&](const hv::SceneObject& o) {
    if (o.getComponent<hv::Button>() && o.getComponent<hv::UiRect>()) buttons.push_back(&o);
  });
  forEachObject(*drive, [&](const hv::SceneObject& o) {
    const bool control = o.getComponent<hv::Button>() || o.getComponent("Scrollbar") || o.getComponent("SteeringWheel");
    if (control && o.getComponent<hv::UiRect>()) controls.push_back(&o);
  });
  ASSERT_GT(buttons.size(), 4u);
  ASSERT_GT(controls.size(), 5u);
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(1280, 960), glm::vec2(1560, 720)}) {
    SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
    for (const hv::SceneObject* b : buttons)
      for (const hv::SceneObject* c : controls)
        EXPECT_FALSE(overlap(b->getComponent<hv::UiRect>()->screenRect(screen),
                             c->getComponent<hv::UiRect>()->screenRect(screen)))
            << c->path() << " and " << b->path();
  }
}

}  // namespace
