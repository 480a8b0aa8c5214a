// Pointer dispatch: which widget a point reaches, and press, release and click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "support/probes.h"
#include "support/test_world.h"

namespace {

using testing_support::objectAt;
using testing_support::TestWorld;

// Notes every button event it is sent, in order.
class Tally : public hv::Component {
  HV_TYPE(Tally, hv::Component)
public:
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  void Note(const std::string& what) { log().push_back(what); }
};

const hv::TypeInfo& Tally::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Tally>("Tally").method("Note", &Tally::Note).build();
  return info;
}

// A button at `pos` (from the screen centre) of `size`, whose press, release and
// click note "<name>.press" etc.; `extra` adds keys to the object.
std::string button(const std::string& name, int x, int y, int w, int h, const std::string& image = "{\"type\": \"Image\"}",
                   const std::string& buttonExtra = "", const std::string& extra = "") {
  auto bind = [&](const char* event) {
    return std::string("\"") + event + "\": [{\"target\": \"/Tally\", \"component\": \"Tally\", \"method\": \"Note\", \"arg\": \"" +
           name + "." + (event + 2) + "\"}]";
  };
  std::string comps = "{\"type\": \"UiRect\", \"anchoredPosition\": [" + std::to_string(x) + ", " + std::to_string(y) +
                      "], \"sizeDelta\": [" + std::to_string(w) + ", " + std::to_string(h) + "]}";
  if (!image.empty()) comps += ", " + image;
  comps += ", {\"type\": \"Button\", " + bind("onPress") + ", " + bind("onRelease") + ", " + bind("onClick") + buttonExtra + "}";
  return "{\"name\": \"" + name + "\"" + extra + ", \"components\": [" + comps + "]}";
}

// Screen 1280 x 720; rectangles in screen pixels (origin bottom left):
//   Back    the whole screen, an image without a handler
//   Under   440..840 x 260..460          Over    690..790 x 310..410 (later sibling)
//   Ghost   490..590 x 310..410, its image is no raycast target
//   Locked  590..690 x 415..455, not interactable
//   Hidden  590..690 x 280..320, inactive
//   Group   140..340 x 310..410, a button whose child Label (a raycast-target text) covers it
//   Bare    990..1090 x 310..410, a button without any graphic
//   Popup   740..840 x 260..360 on the canvas of sorting order 5 (defined first)
//   Off     everything, on a disabled canvas of order 9
std::string scene() {
  const std::string ui = R"("components": [{"type": "Canvas", "sortingOrder": %ORDER%}, {"type": "UiRect"}])";
  auto canvas = [&](const std::string& name, int order, const std::string& children, const std::string& canvasExtra = "") {
    std::string c = ui;
    c.replace(c.find("%ORDER%"), 7, std::to_string(order) + canvasExtra);
    return "{\"name\": \"" + name + "\", " + c + ", \"children\": [" + children + "]}";
  };
  std::string low =
      R"({"name": "Back", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]},)" +
      button("Under", 0, 0, 400, 200) + "," + button("Over", 100, 0, 100, 100) + "," +
      button("Ghost", -100, 0, 100, 100, R"({"type": "Image", "raycastTarget": false})") + "," +
      button("Locked", 0, 75, 100, 40, "{\"type\": \"Image\"}", ", \"interactable\": false") + "," +
      button("Hidden", 0, -60, 100, 40, "{\"type\": \"Image\"}", "", ", \"active\": false") + "," +
      R"({"name": "Group", "components": [{"type": "UiRect", "anchoredPosition": [-400, 0], "sizeDelta": [200, 100]},
           {"type": "Image", "raycastTarget": false},
           {"type": "Button", "onClick": [{"target": "/Tally", "component": "Tally", "method": "Note", "arg": "Group.Click"}]}],
          "children": [{"name": "Label", "components": [
            {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": "Go", "raycastTarget": true}]}]},)" +
      button("Bare", 400, 0, 100, 100, "");
  std::string off = R"({"name": "Off", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Tally", "component": "Tally", "method": "Note", "arg": "Off.Click"}]}]})";
  std::string offCanvas = R"({"name": "OffCanvas", "components": [{"type": "Canvas", "sortingOrder": 9, "enabled": false}, {"type": "UiRect"}], "children": [)" + off + "]}";
  return R"({"objects": [{"name": "Tally", "components": [{"type": "Tally"}]},)" + offCanvas + "," +
         canvas("High", 5, button("Popup", 150, -50, 100, 100)) + "," + canvas("Low", 0, low) + "]}";
}

class UiPointer : public ::testing::Test {
protected:
  UiPointer() {
    hv::Registry::global().add(Tally::staticType());
    Tally::log().clear();
    EXPECT_TRUE(w.loadText(scene()));
    w.stepFrames(1);
  }
  hv::UiSystem& ui() { return hv::UiSystem::of(w.world()); }
  std::vector<std::string>& log() { return Tally::log(); }
  TestWorld w;
};

TEST_F(UiPointer, TheTopmostTargetTakesTheTap) {
  struct Case {
    glm::vec2 at;
    const char* target;   // the object hit
    const char* clicked;  // the note of the click, "" for none
  } cases[] = {
      {{460, 440}, "Under", "Under.Click"},
      {{740, 380}, "Over", "Over.Click"},           // later sibling over earlier
      {{765, 335}, "Popup", "Popup.Click"},         // higher sorting order, though defined first
      {{540, 360}, "Under", "Under.Click"},         // Ghost's image lets the pointer through
      {{640, 435}, "Locked", ""},                   // not interactable, still in the way
      {{640, 300}, "Under", "Under.Click"},         // Hidden is inactive
      {{240, 360}, "Label", "Group.Click"},         // the child's text, the parent's button
      {{1040, 360}, "Bare", "Bare.Click"},          // no graphic: hit by its rectangle
      {{100, 100}, "Back", ""},                     // an image without a handler swallows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + std::string(" at ") + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    hv::UiHit hit = ui().hitTest(c.at);
    ASSERT_NE(hit.target, nullptr);
    EXPECT_EQ(hit.target->name(), c.target);
    log().clear();
    ui().tap(c.at);
    std::vector<std::string> clicks;
    for (auto& l : log())
      if (l.ends_with(".Click")) clicks.push_back(l);
    EXPECT_EQ(clicks, std::vector<std::string>(*c.clicked ? 1 : 0, c.clicked));
  }
}

TEST_F(UiPointer, OffScreenAndTheDisabledCanvasHitNothing) {
  EXPECT_EQ(ui().hitTest({-5, 360}).target, nullptr);
  objectAt(w.world(), "Low").setActive(false);
  hv::UiHit hit = ui().hitTest({460, 440});
  EXPECT_EQ(hit.target, nullptr);  // only the disabled canvas would be there
  objectAt(w.world(), "OffCanvas").getComponent<hv::Canvas>()->setEnabled(true);
  hit = ui().hitTest({460, 440});
  ASSERT_NE(hit.target, nullptr);
  EXPECT_EQ(hit.target->name(), "Off");
}

TEST_F(UiPointer, ReleaseGoesToThePressedButtonClickOnlyOverIt) {
  // Pressed on Over, dragged away, released over Under: Over gets the release, nobody a click.
  ui().pointerDown({740, 380});
  ui().pointerMove({460, 440});
  ui().pointerUp({460, 440});
  EXPECT_EQ(log(), (std::vector<std::string>{"Over.Press", "Over.Release"}));
  // Pressed on the background, released over a button: nothing at all.
  log().clear();
  ui().pointerDown({100, 100});
  ui().pointerUp({740, 380});
  EXPECT_TRUE(log().empty());
  // Away and back before the release: a click.
  ui().pointerDown({740, 380});
  ui().pointerMove({100, 100});
  ui().pointerUp({745, 385});
  EXPECT_EQ(log(), (std::vector<std::string>{"Over.Press", "Over.Release", "Over.Click"}));
}

TEST_F(UiPointer, ButtonHiddenWhileHeldGetsNoReleaseAndTheStateClears) {
  ui().pointerDown({740, 380});
  objectAt(w.world(), "Low/Over").setActive(false);
  ui().pointerUp({740, 380});
  EXPECT_EQ(log(), (std::vector<std::string>{"Over.Press"}));
  EXPECT_FALSE(ui().isDown());
  // Now Under is on top there.
  ui().tap({740, 380});
  EXPECT_EQ(log().back(), "Under.Click");
}

TEST_F(UiPointer, FingersAreIndependent) {
  ui().pointerDown({740, 380}, 0);  // holding Over
  ui().tap({460, 440}, 1);          // another finger taps Under meanwhile
  ui().pointerUp({740, 380}, 0);
  EXPECT_EQ(log(), (std::vector<std::string>{"Over.Press", "Under.Press", "Under.Release", "Under.Click",
                                             "Over.Release", "Over.Click"}));
}

}  // namespace
