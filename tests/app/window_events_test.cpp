// The window's events applied to a world, built by hand without a window: keys,
// F11, minimising, the mouse and fingers at window points, gamepads.
#include "app/window_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/window_clock.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "packages/car_rig.h"

namespace {

using harvona::WindowAction;
using harvona::WindowEvents;
using hv::Key;
using testing_support::TestWorld;

// ---------------------------------------------------------------- events

SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // SDL sends a held key's auto-repeat as another SDL_KEYDOWN, so this flag alone tells a repeat
  // from a fresh press.
  e.key.repeat = repeat;
  // The scancode names the key's place on the board, not the letter printed on it. The
  // layout-dependent symbol is not filled in, so a handler that read it would fail these tests.
  e.key.keysym.scancode = code;
  return e;
}

// SDL reports every kind of window change under one event type, with the kind in window.event. The
// width and height go in data1 and data2 and matter for size events only.
SDL_Event windowEvent(SDL_WindowEventID what, int w = 0, int h = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

// The `which` field names the mouse. SDL puts SDL_TOUCH_MOUSEID there when it makes a mouse event
// out of a touch; the default 0 stands for an ordinary mouse.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 from the top left, where mouse
// events carry window points. The touch device is fixed at 1, so fingers in these tests differ by
// their finger id alone.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Sticks run from -32768 to 32767 and triggers from 0 to 32767. The pad is named by its joystick
// instance id, the same number that a removal event carries.
SDL_Event padAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int16_t value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

SDL_Event padButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}

// The meaning of `which` depends on the type: a device index when a pad is added, but the instance
// id when it is removed. That is why a test may add device 0 and then talk about pad 7.
SDL_Event padDevice(Uint32 type, Sint32 which) {
  SDL_Event e{};
  e.type = type;
  e.cdevice.which = which;
  return e;
}

// ---------------------------------------------------------------- screen size and keys

TEST(WindowEvents, TheUiSpaceIsTheFrameOverItsScaleAndNeverBelow1280x720) {
  struct Case {
    glm::ivec2 frame, ui;
  };
  // The scale is the smaller of width / 1280 and height / 720, and the frame is divided by it. For
  // 1000x1000 that is min(0.781, 1.389) = 0.781, giving 1280x1280; for 2560x1080 it is min(2, 1.5)
  // = 1.5, giving 1706.67x720, rounded to 1707. An empty frame has no usable scale and gives the
  // minimum itself.
  for (Case c : {Case{{1280, 720}, {1280, 720}}, Case{{800, 450}, {1280, 720}}, Case{{2560, 1440}, {1280, 720}},
                 Case{{1000, 1000}, {1280, 1280}}, Case{{1600, 600}, {1920, 720}}, Case{{2560, 1080}, {1707, 720}},
                 Case{{0, 0}, {1280, 720}}}) {
    EXPECT_EQ(harvona::uiScreenSize(c.frame), c.ui) << c.frame.x << "x" << c.frame.y;
  }
  TestWorld w;
  WindowEvents events(w.world());
  // The first size is the window in points, the unit of mouse events; the second is the drawable
  // in pixels, twice as dense here.
  events.setSize({1000, 1000}, {2000, 2000});
  EXPECT_EQ(w->services.screenWidth(), 1280);
  EXPECT_EQ(w->services.screenHeight(), 1280);
  // A minimised window's empty size changes nothing.
  events.setSize({0, 0}, {0, 0});
  EXPECT_EQ(w->services.screenHeight(), 1280);
  EXPECT_EQ(events.windowSize(), glm::ivec2(1000, 1000));
}

TEST(WindowEvents, KeysByPositionBecomeTheGamesKeys) {
  struct Case {
    SDL_Scancode code;
    std::optional<Key> key;
  };
  // Two physical keys may share one game key: both Enters give Enter, and Android's back key gives
  // Escape. Left and right Shift and Control stay apart. Keys the game does not know give nullopt,
  // F11 among them, because the window takes it for itself.
  for (Case c : {Case{SDL_SCANCODE_W, Key::W}, Case{SDL_SCANCODE_A, Key::A}, Case{SDL_SCANCODE_Z, Key::Z},
                 Case{SDL_SCANCODE_1, Key::Num1}, Case{SDL_SCANCODE_9, Key::Num9}, Case{SDL_SCANCODE_0, Key::Num0},
                 Case{SDL_SCANCODE_UP, Key::Up}, Case{SDL_SCANCODE_DOWN, Key::Down}, Case{SDL_SCANCODE_LEFT, Key::Left},
                 Case{SDL_SCANCODE_RIGHT, Key::Right}, Case{SDL_SCANCODE_SPACE, Key::Space},
                 Case{SDL_SCANCODE_ESCAPE, Key::Escape}, Case{SDL_SCANCODE_AC_BACK, Key::Escape},
                 Case{SDL_SCANCODE_RETURN, Key::Enter}, Case{SDL_SCANCODE_KP_ENTER, Key::Enter},
                 Case{SDL_SCANCODE_BACKSPACE, Key::Backspace}, Case{SDL_SCANCODE_TAB, Key::Tab},
                 Case{SDL_SCANCODE_LSHIFT, Key::LeftShift}, Case{SDL_SCANCODE_RSHIFT, Key::RightShift},
                 Case{SDL_SCANCODE_LCTRL, Key::LeftControl}, Case{SDL_SCANCODE_RCTRL, Key::RightControl},
                 Case{SDL_SCANCODE_F1, std::nullopt}, Case{SDL_SCANCODE_F11, std::nullopt}}) {
    EXPECT_EQ(harvona::keyFromScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
  }

  TestWorld w;
  WindowEvents events(w.world());
  // Events only reach the input here; the tests step a frame before they ask for a key's state.
  events.handle(keyEvent(SDL_SCANCODE_UP, true));
  events.handle(keyEvent(SDL_SCANCODE_LSHIFT, true));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.getKey(Key::Up));
  EXPECT_TRUE(w->input.getKey(Key::LeftShift));
  events.handle(keyEvent(SDL_SCANCODE_UP, false));
  // A repeat of a key let go does not press it again.
  events.handle(keyEvent(SDL_SCANCODE_UP, true, true));
  w.stepFrames(1);
  EXPECT_FALSE(w->input.getKey(Key::Up));
  EXPECT_TRUE(w->input.getKey(Key::LeftShift));
  // Escape is the back key, even pressed and let go between two frames.
  events.handle(keyEvent(SDL_SCANCODE_ESCAPE, true));
  // Both events arrive before the frame is stepped, so at the frame itself the key is already up.
  // The press has to be remembered until then, or a quick tap of Escape would be lost.
  events.handle(keyEvent(SDL_SCANCODE_ESCAPE, false));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.backPressed());
}

TEST(WindowEvents, F11AsksForFullScreenOncePerPressAndIsNoGameKey) {
  TestWorld w;
  WindowEvents events(w.world());
  // WindowEvents is built from a world alone and has no window to change, so work that needs one
  // comes back to the caller as an action. Quitting, below, goes to the world's services instead.
  EXPECT_EQ(events.handle(keyEvent(SDL_SCANCODE_F11, true)).action, WindowAction::ToggleFullscreen);
  EXPECT_EQ(events.handle(keyEvent(SDL_SCANCODE_F11, true, true)).action, WindowAction::None);  // held down
  EXPECT_EQ(events.handle(keyEvent(SDL_SCANCODE_F11, false)).action, WindowAction::None);
  EXPECT_EQ(events.handle(keyEvent(SDL_SCANCODE_F, true)).action, WindowAction::None);
  EXPECT_EQ(events.handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 900, 500)).action, WindowAction::SizeChanged);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  events.handle(quit);
  EXPECT_TRUE(w->services.quitRequested());
}

// ---------------------------------------------------------------- minimising

class RecordingAudio : public hv::AudioSystem {
public:
  // Playing and stopping do nothing, so the test needs no sound device. Every setSuspended call is
  // kept, repeats included, which lets the test prove that the sound is switched once per change
  // and not once per event.
  void play(hv::AudioSource&) override {}
  void stop(hv::AudioSource&) override {}
  void setSuspended(bool s) override { calls.push_back(s); }
  std::vector<bool> calls;
};

TEST(WindowEvents, MinimisedOrHiddenTheLoopAndTheSoundStandStillUntilBack) {
  TestWorld w;
  // The world takes ownership of the system; the reference stays good as long as `w` lives.
  auto& audio = static_cast<RecordingAudio&>(w->addSystem(std::make_unique<RecordingAudio>()));
  WindowEvents events(w.world());
  EXPECT_FALSE(events.paused());
  // Minimised and hidden are separate reasons to pause. RESTORED ends the first and SHOWN the
  // second, and the loop runs again only when neither is left. The sound is told at the first
  // reason and after the last, so four events make two calls.
  events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(events.paused());
  events.handle(windowEvent(SDL_WINDOWEVENT_HIDDEN));  // some desktops send both
  events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_TRUE(events.paused());  // still hidden
  events.handle(windowEvent(SDL_WINDOWEVENT_SHOWN));
  EXPECT_FALSE(events.paused());
  EXPECT_EQ(audio.calls, (std::vector<bool>{true, false}));  // once each way

  SDL_Event bg{};
  bg.type = SDL_APP_DIDENTERBACKGROUND;
  events.handle(bg);
  EXPECT_TRUE(events.paused());
  bg.type = SDL_APP_DIDENTERFOREGROUND;
  events.handle(bg);
  EXPECT_FALSE(events.paused());
  events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // Maximising a minimised window brings it back without a RESTORED event here, so it has to end
  // the pause as well.
  events.handle(windowEvent(SDL_WINDOWEVENT_MAXIMIZED));
  EXPECT_FALSE(events.paused());
  // Where "restored" never comes, the window being drawn again ends the pause.
  events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // Losing focus while minimised says nothing about being visible again, so the pause must outlast
  // it.
  events.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(events.paused());
  events.handle(windowEvent(SDL_WINDOWEVENT_EXPOSED));
  EXPECT_FALSE(events.paused());
  // Four pauses, each with one suspend and one resume: hidden and shown, background and
  // foreground, minimised and maximised, minimised and exposed.
  EXPECT_EQ(audio.calls, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

TEST(WindowEvents, TheFrameClockHoldsStallsAndForgetsTheTimeAway) {
  using namespace std::chrono_literals;
  // The clock is handed its times, so the test does not wait and does not depend on the speed of
  // the machine.
  const auto t0 = harvona::FrameClock::Clock::time_point{} + 100s;
  harvona::FrameClock clock(t0);
  EXPECT_NEAR(clock.tick(t0 + 16ms), 0.016f, 1e-5f);
  // Each tick measures from the tick before it, not from the start: 50 ms - 16 ms = 34 ms.
  EXPECT_NEAR(clock.tick(t0 + 50ms), 0.034f, 1e-5f);
  // The real gap is 2.95 s. It is cut to kMaxStep so that one stall does not reach the game as one
  // huge step.
  EXPECT_EQ(clock.tick(t0 + 3s), harvona::FrameClock::kMaxStep);  // a stall
  // Minimised for a minute: the first frame back counts from the restart.
  clock.restart(t0 + 63s);
  // Without the restart the gap would count from the tick at 3 s, 60.016 s in all, and come out as
  // kMaxStep instead of 16 ms.
  EXPECT_NEAR(clock.tick(t0 + 63s + 16ms), 0.016f, 1e-5f);
}

// ---------------------------------------------------------------- pointers

// Notes each click it is sent by a button.
class Clicks : public hv::Component {
  HV_TYPE(Clicks, hv::Component)
public:
  std::vector<std::string> seen;
  void Clicked(const std::string& who) { seen.push_back(who); }
};

const hv::TypeInfo& Clicks::staticType() {
  // Bindings find the component and its method by these strings, not by the C++ names, so they
  // must match the ones set in twoButtons().
  static const hv::TypeInfo info = hv::TypeBuilder<Clicks>("WindowTestClicks").method("Clicked", &Clicks::Clicked).build();
  return info;
}

// A full-screen canvas with two 200 x 100 buttons: "TopRight" centred 150 in from
// the right edge and 100 down from the top, "BottomLeft" centred at (150, 100).
struct TwoButtons {
  // The objects belong to the TestWorld; these pointers are good only while it lives.
  Clicks* clicks = nullptr;
  hv::Button* topRight = nullptr;
  hv::Button* bottomLeft = nullptr;
};

TwoButtons twoButtons(TestWorld& w) {
  TwoButtons out;
  hv::SceneObject& log = w->createObject("Log");
  out.clicks = &log.addComponent<Clicks>();
  hv::SceneObject& canvas = w->createObject("Canvas");
  canvas.addComponent<hv::Canvas>();
  auto& full = canvas.addComponent<hv::UiRect>();
  // Anchors at opposite corners with no extra size stretch the canvas over the whole UI space, so
  // the children's anchors mean the corners of the screen.
  full.anchorMin = {0, 0};
  full.anchorMax = {1, 1};
  full.sizeDelta = {0, 0};
  auto add = [&](const std::string& name, glm::vec2 anchor, glm::vec2 pos) {
    hv::SceneObject& o = w->createObject(name, &canvas);
    auto& r = o.addComponent<hv::UiRect>();
    // With both anchors on one corner the button keeps its size and its distance from that corner
    // whatever the UI space measures. The y axis points up, so 100 below the top edge is -100 from
    // anchor (1, 1).
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = {200, 100};
    o.addComponent<hv::Image>();
    auto& b = o.addComponent<hv::Button>();
    hv::Binding bind;
    bind.target = &log;
    bind.component = "WindowTestClicks";
    bind.method = "Clicked";
    // Both buttons report to the same log, and the name passed along tells which one was clicked.
    bind.arg = hv::MethodArg(name);
    b.onClick.push_back(bind);
    return &b;
  };
  out.topRight = add("TopRight", {1, 1}, {-150, -100});
  out.bottomLeft = add("BottomLeft", {0, 0}, {150, 100});
  return out;
}

struct ClickCase {
  // The name becomes the test's suffix, so it may hold only letters, digits and underscores.
  const char* name;
  glm::ivec2 window, drawable;
  glm::ivec2 onTopRight, beside;  // window points: on the top-right button, and left of it
};

class MouseClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(MouseClicks, ReachTheButtonDrawnAtTheWindowPoint) {
  const ClickCase& c = GetParam();
  TestWorld w;
  TwoButtons ui = twoButtons(w);
  WindowEvents events(w.world());
  events.setSize(c.window, c.drawable);

  // The button spans 100 UI units to each side of its centre. In the square window a point is 1.28
  // units: 740 lands at 947, left of the button's edge at 1030, while 880 lands at 1126, close to
  // the centre at 1130. Mixing up points and drawable pixels would miss it.
  events.handle(mouseButton(true, c.beside.x, c.beside.y));
  events.handle(mouseButton(false, c.beside.x, c.beside.y));
  EXPECT_TRUE(ui.clicks->seen.empty());

  events.handle(mouseButton(true, c.onTopRight.x, c.onTopRight.y));
  // A press only marks the button; the click comes with the release.
  EXPECT_EQ(hv::UiSystem::of(w.world()).pressed(WindowEvents::kMousePointer), ui.topRight);
  // A drift of 2 points, at most 3.2 UI units in these windows, stays on the button, so the
  // release still counts as a click.
  events.handle(mouseMotion(c.onTopRight.x + 2, c.onTopRight.y + 2));
  events.handle(mouseButton(false, c.onTopRight.x + 2, c.onTopRight.y + 2));
  EXPECT_EQ(ui.clicks->seen, std::vector<std::string>{"TopRight"});

  // Only the left button clicks.
  events.handle(mouseButton(true, c.onTopRight.x, c.onTopRight.y, 0, SDL_BUTTON_RIGHT));
  events.handle(mouseButton(false, c.onTopRight.x, c.onTopRight.y, 0, SDL_BUTTON_RIGHT));
  EXPECT_EQ(ui.clicks->seen.size(), 1u);
}

// UI spaces: 1280x1280 (the mouse counts in points, half the drawable pixels),
// 1920x720 and 1280x720. The top-right button's centre is at (W - 150, H - 100).
INSTANTIATE_TEST_SUITE_P(
    Windows, MouseClicks,
    ::testing::Values(ClickCase{"square_high_density", {1000, 1000}, {2000, 2000}, {880, 80}, {740, 80}},
                      ClickCase{"wide", {1600, 600}, {1600, 600}, {1475, 83}, {1320, 83}},
                      ClickCase{"phone_sized", {800, 450}, {800, 450}, {706, 62}, {620, 62}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowEvents, AFingerAndTheMouseAreDifferentPointers) {
  TestWorld w;
  TwoButtons ui = twoButtons(w);
  WindowEvents events(w.world());
  events.setSize({1000, 1000}, {2000, 2000});
  hv::UiSystem& pointers = hv::UiSystem::of(w.world());

  // The mouse holds the top-right button while fingers press the bottom-left one.
  events.handle(mouseButton(true, 880, 80));
  // UI 1280 x 1280: the bottom-left button's centre (150, 100) is at (0.117, 0.922) of the window.
  events.handle(fingerEvent(SDL_FINGERDOWN, 77, 0.117f, 0.922f));
  events.handle(fingerEvent(SDL_FINGERDOWN, 78, 0.12f, 0.92f));
  // The mouse is pointer 0, and fingers take ids from 1 in the order they go down. SDL's own
  // finger ids, 77 and 78, are not used as pointer ids.
  EXPECT_EQ(pointers.pressed(0), ui.topRight);
  EXPECT_EQ(pointers.pressed(1), ui.bottomLeft);
  EXPECT_EQ(pointers.pressed(2), ui.bottomLeft);
  events.handle(fingerEvent(SDL_FINGERMOTION, 77, 0.118f, 0.921f));
  events.handle(fingerEvent(SDL_FINGERUP, 77, 0.118f, 0.921f));
  // Finger 77 clicks on its release although finger 78 still holds the same button: each pointer
  // has a press of its own.
  EXPECT_EQ(ui.clicks->seen, std::vector<std::string>{"BottomLeft"});
  EXPECT_TRUE(pointers.isDown(0));
  EXPECT_FALSE(pointers.isDown(1));
  // A new finger takes the free id, not the one still down.
  events.handle(fingerEvent(SDL_FINGERDOWN, 79, 0.5f, 0.5f));
  // The middle of the window, UI (640, 640), has no button. The pointer counts as down all the
  // same, and its release adds no click.
  EXPECT_TRUE(pointers.isDown(1));
  events.handle(fingerEvent(SDL_FINGERUP, 79, 0.5f, 0.5f));
  events.handle(fingerEvent(SDL_FINGERUP, 78, 0.12f, 0.92f));
  events.handle(mouseButton(false, 880, 80));
  // Clicks follow the order of the releases: finger 77, finger 78, then the mouse, whose hold
  // outlasted all the finger traffic.
  EXPECT_EQ(ui.clicks->seen, (std::vector<std::string>{"BottomLeft", "BottomLeft", "TopRight"}));
  // A finger lifted that never went down here is nobody's.
  events.handle(fingerEvent(SDL_FINGERUP, 90, 0.117f, 0.922f));
  EXPECT_EQ(ui.clicks->seen.size(), 3u);
}

// The release of a press may land in another window: losing focus or going
// away lets go of every pointer, without a click.
TEST(WindowEvents, LosingFocusOrMinimisingLetsGoOfHeldPointers) {
  // Each way of leaving gets a world of its own, so no pointer or click carries over from the
  // first to the second.
  for (SDL_WindowEventID away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
    TestWorld w;
    TwoButtons ui = twoButtons(w);
    WindowEvents events(w.world());
    events.setSize({1000, 1000}, {1000, 1000});
    hv::UiSystem& pointers = hv::UiSystem::of(w.world());
    events.handle(mouseButton(true, 880, 80));
    events.handle(fingerEvent(SDL_FINGERDOWN, 77, 0.117f, 0.922f));
    ASSERT_TRUE(pointers.isDown(0));
    events.handle(windowEvent(away));
    EXPECT_FALSE(pointers.isDown(0)) << away;
    EXPECT_FALSE(pointers.isDown(1)) << away;
    EXPECT_TRUE(ui.clicks->seen.empty()) << away;
    // Back again, the next finger starts afresh at id 1.
    events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    events.handle(fingerEvent(SDL_FINGERDOWN, 80, 0.117f, 0.922f));
    EXPECT_EQ(pointers.pressed(1), ui.bottomLeft) << away;
  }
}

TEST(WindowEvents, ATouchClicksOnceThoughSdlAlsoSendsItAsTheMouse) {
  TestWorld w;
  TwoButtons ui = twoButtons(w);
  WindowEvents events(w.world());
  events.setSize({1280, 720}, {1280, 720});
  // The bottom-left button's centre: (150, 620) in the window.
  events.handle(fingerEvent(SDL_FINGERDOWN, 5, 150.0f / 1280, 620.0f / 720));
  // One touch arrives twice, as a finger and as a mouse event marked SDL_TOUCH_MOUSEID. If the
  // marked one were taken too, the button would be clicked twice.
  events.handle(mouseButton(true, 150, 620, SDL_TOUCH_MOUSEID));
  events.handle(fingerEvent(SDL_FINGERUP, 5, 150.0f / 1280, 620.0f / 720));
  events.handle(mouseButton(false, 150, 620, SDL_TOUCH_MOUSEID));
  EXPECT_EQ(ui.clicks->seen, std::vector<std::string>{"BottomLeft"});
  EXPECT_FALSE(hv::UiSystem::of(w.world()).isDown(WindowEvents::kMousePointer));
}

// ---------------------------------------------------------------- gamepads

TEST(WindowEvents, GamepadAxesAndButtonsBecomeInput) {
  TestWorld w;
  WindowEvents events(w.world());
  EXPECT_EQ(events.handle(padDevice(SDL_CONTROLLERDEVICEADDED, 0)).action, WindowAction::OpenGamepad);
  struct Case {
    SDL_GameControllerAxis axis;
    int16_t raw;
    hv::Axis to;
    float value;
  };
  // Past the dead zone the value is stretched to start at 0 and still reach 1 at the end, so there
  // is no jump at the edge. The table's 3000 (0.092 of full) must fall inside the zone, and the
  // two-gamepad test needs half a push to exceed 0.3, which keeps kStickDeadZone between about
  // 0.092 and 0.285.
  const float half = (16384.0f / 32767.0f - WindowEvents::kStickDeadZone) / (1.0f - WindowEvents::kStickDeadZone);
  // The left stick's sideways axis feeds both SteerX and MoveX. SDL counts down as positive on the
  // vertical one, so its sign is turned round for MoveY.
  for (Case c : {Case{SDL_CONTROLLER_AXIS_LEFTX, 32767, hv::Axis::SteerX, 1.0f},
                 Case{SDL_CONTROLLER_AXIS_LEFTX, -32768, hv::Axis::MoveX, -1.0f},
                 Case{SDL_CONTROLLER_AXIS_LEFTX, 3000, hv::Axis::SteerX, 0.0f},  // inside the dead zone
                 Case{SDL_CONTROLLER_AXIS_LEFTX, 16384, hv::Axis::SteerX, half},
                 Case{SDL_CONTROLLER_AXIS_LEFTY, -32768, hv::Axis::MoveY, 1.0f},  // pushed away: forward
                 Case{SDL_CONTROLLER_AXIS_LEFTY, 32767, hv::Axis::MoveY, -1.0f},
                 Case{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, hv::Axis::Throttle, 1.0f},
                 Case{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, hv::Axis::Brake, 1.0f},
                 Case{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, hv::Axis::Brake, 0.0f}}) {
    events.handle(padAxis(7, c.axis, c.raw));
    w.stepFrames(1);
    EXPECT_NEAR(w->input.axis(c.to), c.value, 1e-4f) << c.axis << " " << c.raw;
  }

  // A or B is the handbrake while either is held; Start and Back are the back key.
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_A, true));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_B, true));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_A, false));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_START, true));
  w.stepFrames(1);
  EXPECT_EQ(w->input.axis(hv::Axis::Handbrake), 1.0f);
  EXPECT_TRUE(w->input.backPressed());
  // Start is let go and a frame stepped first, so the back press seen next can only come from
  // Back.
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_START, false));
  w.stepFrames(1);
  EXPECT_FALSE(w->input.getKey(Key::Escape));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_BACK, true));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.backPressed());

  // Unplugged, it lets go of everything it held.
  events.handle(padAxis(7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
  // At this point the pad holds the right trigger, B and Back, and no release events follow. The
  // removal itself must clear all three, and it returns the pad's id so that the caller knows
  // which one to close.
  const auto r = events.handle(padDevice(SDL_CONTROLLERDEVICEREMOVED, 7));
  EXPECT_EQ(r.action, WindowAction::CloseGamepad);
  EXPECT_EQ(r.device, 7);
  w.stepFrames(1);
  EXPECT_EQ(w->input.axis(hv::Axis::Throttle), 0.0f);
  EXPECT_EQ(w->input.axis(hv::Axis::Handbrake), 0.0f);
  EXPECT_FALSE(w->input.getKey(Key::Escape));
}

// A key held on the keyboard stays held while a pad button for the same key
// comes and goes, and the other way round.
TEST(WindowEvents, AGameKeyIsLetGoWhenTheLastThingHoldingItIs) {
  TestWorld w;
  WindowEvents events(w.world());
  events.handle(keyEvent(SDL_SCANCODE_UP, true));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_DPAD_UP, true));
  // The pad's release must not undo the keyboard's hold, so each key needs to know what is holding
  // it. A plain up or down flag would drop the key here.
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_DPAD_UP, false));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.getKey(Key::Up));
  // A second frame shows that the key is not dropped one frame late.
  w.stepFrames(1);
  EXPECT_TRUE(w->input.getKey(Key::Up));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_DPAD_UP, true));
  events.handle(keyEvent(SDL_SCANCODE_UP, false));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.getKey(Key::Up));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_DPAD_UP, false));
  w.stepFrames(1);
  EXPECT_FALSE(w->input.getKey(Key::Up));
  // Start and Back both mean Escape: letting go of one keeps the other's hold.
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_START, true));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_BACK, true));
  events.handle(padButton(7, SDL_CONTROLLER_BUTTON_START, false));
  w.stepFrames(1);
  EXPECT_TRUE(w->input.getKey(Key::Escape));
}

TEST(WindowEvents, TwoGamepadsTheOnePushedFurthestAndButtonsHeldByEither) {
  TestWorld w;
  WindowEvents events(w.world());
  events.handle(padAxis(1, SDL_CONTROLLER_AXIS_LEFTX, 32767));
  // Pad 2 reports last but is pushed only half way, so full right from pad 1 wins. Neither taking
  // the latest event nor adding the two up would give exactly 1.
  events.handle(padAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -16384));
  events.handle(padButton(1, SDL_CONTROLLER_BUTTON_A, true));
  events.handle(padButton(2, SDL_CONTROLLER_BUTTON_A, true));
  events.handle(padButton(1, SDL_CONTROLLER_BUTTON_A, false));
  w.stepFrames(1);
  EXPECT_EQ(w->input.axis(hv::Axis::SteerX), 1.0f);
  EXPECT_EQ(w->input.axis(hv::Axis::Handbrake), 1.0f);  // pad 2 still holds it
  events.handle(padDevice(SDL_CONTROLLERDEVICEREMOVED, 1));
  w.stepFrames(1);
  // Pad 2 sends nothing new; its earlier push was kept and takes over once pad 1 is gone.
  EXPECT_LT(w->input.axis(hv::Axis::SteerX), -0.3f);
  events.handle(padDevice(SDL_CONTROLLERDEVICEREMOVED, 2));
  w.stepFrames(1);
  EXPECT_EQ(w->input.axis(hv::Axis::Handbrake), 0.0f);
}

TEST(WindowEvents, AGamepadDrivesTheDrivenCar) {
  TestWorld w;
  car_rig::ground(w);
  car_rig::Car car = car_rig::makeCar(w, "Tractor", {0, 1.2f, 0});
  car_rig::driveCamera(w, car.root);
  WindowEvents events(w.world());
  events.handle(padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, -32768));
  events.handle(padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
  car_rig::steps(w, 2);
  // The right trigger gives 1 in the first field and full left on the stick gives -1 in the third;
  // the last is the handbrake.
  EXPECT_EQ(car.car->input(), (hv::vehicle::DrivingInput{1, 0, -1, false}));
  // An axis keeps its last value until a new event comes. The right trigger therefore has to be
  // let go explicitly, while the steering stays at -1 without being sent again.
  events.handle(padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
  events.handle(padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
  events.handle(padButton(3, SDL_CONTROLLER_BUTTON_B, true));
  car_rig::steps(w, 2);
  EXPECT_EQ(car.car->input(), (hv::vehicle::DrivingInput{-1, 0, -1, true}));
}

}  // namespace
