/*
 * Runs the menu screen where a level is picked and its scene loaded, with locks and wins kept in
 * saved preferences and the choice in General::CurrentLevel. Showing the screen subscribes it to
 * rewarded-ad completions; its first start refreshes the buttons and applies a level handed over
 * in General::PreselectedLevel. Picking a mode or level, or closing the lists, ends in
 * showPlayIfPlayable, so the play button follows both the selection and the open panel. Play
 * starts a coroutine that loads the scene and restores the screen if that fails. LevelsScrollbar
 * shares no state with the screen.
 */
#include "game/selection/mission_selection.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/services/web_request.h"
#include "game/ads/ad_calls.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/selection/garage.h"
#include "game/selection/selection_support.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {


int MissionSelection::num = 0;
bool MissionSelection::rewardPending = false;
hv::Ref<MissionSelection> MissionSelection::instance_;

namespace {

// Returns null for an index outside the list, so lists of different lengths can be walked with one
// level index. The test for a negative index comes before the cast, which would turn -1 into a
// huge size_t.
hv::SceneObject* at(const std::vector<hv::Ref<hv::SceneObject>>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

// Asks for activity in the hierarchy, so a panel that is itself on but sits under a hidden parent
// does not count as showing.
bool showing(hv::SceneObject* o) { return o && o->activeInHierarchy(); }

constexpr float kConnectivityTimeoutSeconds = 10.0f;

// A stored 0 means open and anything else means locked; a rewarded unlock therefore writes 0.
bool isOpen(hv::World& world, int level) { return world.prefs().getInt(keys::levelLock(level)) == 0; }

}  // namespace

// ---------------------------------------------------------------- lifecycle

void MissionSelection::onEnable() {
  setMenuCanvasMode(world(), kScreenOverlay);
  EnableRespectivePanel::menuPanelNum = 3;
  // Tried again on every showing, so an ads object that did not exist the first time is still
  // picked up later.
  subscribeToRewards();
  auto& p = world().prefs();
  p.setInt(keys::kOffroadOn, 1);
  if (p.getInt(keys::kOffroadOn) == 1) {
    if (off_road_btn) off_road_btn->interactable = true;
    setActive(Lock_Image.get(), false);
  }
}

void MissionSelection::onStart() {
  instance_ = this;
  ads::hideBanner();
  ads::showBanner(ads::kMenuScene);
  refreshLocks();
  // Only a highlight: CurrentLevel and levelChosen_ stay untouched, so this alone does not bring
  // up the play button.
  if (hv::SceneObject* first = at(Buttons, 0)) setActive(first->child(0), true);
  // Comes after the default highlight, because select moves the highlight to the handed-over
  // level.
  takePreselection();
}

void MissionSelection::takePreselection() {
  const int level = General::PreselectedLevel;
  // Cleared before the checks, so a level that is rejected is used up as well and cannot take
  // effect on a later visit.
  General::PreselectedLevel = -1;
  if (level < 0 || level >= keys::kLevelCount || !isOpen(world(), level)) return;
  // Levels below kFirstCityLevel belong to panel 0 and the rest to panel 1: level 3 gives mode 0,
  // and kFirstCityLevel itself gives mode 1.
  const int mode = level < keys::kFirstCityLevel ? 0 : 1;
  if (!at(panels, mode)) return;
  world().prefs().setInt(keys::kEnv, mode);
  for (int i = 0; i < static_cast<int>(panels.size()); ++i) setActive(at(panels, i), i == mode);
  // Must follow the panel switch, since the play button shows only if the level's panel is already
  // showing.
  select(level);
}

void MissionSelection::onUpdate() {
  if (world().input.backPressed()) {
    playClickSound(world());
    setEnabled(false);
    object().setActive(false);
    toGarage();
    ads::showInterstitial(ads::kMenuScene);
    setMenuCanvasMode(world(), kCameraMode);
  }
  if (TotalEarning) TotalEarning->text = std::to_string(world().prefs().getInt(keys::kTotalScore));
}

void MissionSelection::onDestroy() {
  // A completion must never reach a screen that is gone.
  if (auto* ads = rewardSource_.get()) ads->OnRewardedAdCompleted.remove(subscription_);
  // Zero is the value that isSubscribed reads as not subscribed.
  subscription_ = 0;
  rewardSource_.reset();
  // Another screen may have taken the slot in its own onStart; only the owner empties it.
  if (instance_.get() == this) instance_.reset();
}

// One subscription per screen object, however often it is shown.
void MissionSelection::subscribeToRewards() {
  auto* mediation = Orvane::OrvaneAdsMediation::Instance();
  // Skips when the subscription is already held with this same ads object; a different one gets a
  // new subscription.
  if (!mediation || (subscription_ && rewardSource_.get() == mediation)) return;
  subscription_ = mediation->OnRewardedAdCompleted.add(*this, [this] { OnRewardedCompleted(); });
  rewardSource_ = mediation;
}

// ---------------------------------------------------------------- locks

void MissionSelection::Unlocking(int level) {
  hv::SceneObject* button = at(Buttons, level);
  // Works one way only: a locked level is left exactly as the scene content set it up.
  if (!button || !isOpen(world(), level)) return;
  if (auto* b = button->getComponent<hv::Button>()) b->setEnabled(true);
  setActive(button->child(2), false);
}

// Runs at start and again after a rewarded unlock, because opening one level can also change the
// won mark of the level before it.
void MissionSelection::refreshLocks() {
  for (int i = 0; i < static_cast<int>(Buttons.size()); ++i) {
    Unlocking(i);
    if (isOpen(world(), i)) setActive(at(rewardedBtns, i), false);
    setActive(at(wonMarks, i), isWon(i));
  }
}

bool MissionSelection::isWon(int level) {
  // The range check keeps made-up indexes away from the preference keys, and a locked level never
  // counts as won.
  if (level < 0 || level >= keys::kLevelCount || !isOpen(world(), level)) return false;
  // Level 14's next level is open from the first run and level 24 has none:
  // only the saved win can tell for them.
  const bool lastOfMode = level == keys::kFirstCityLevel - 1 || level == keys::kLevelCount - 1;
  // With the locks of levels 3 and 4 both 0, level 3 counts as won without its saved win being
  // read. Since the last level is excluded, level + 1 stays below kLevelCount.
  if (!lastOfMode && isOpen(world(), level + 1)) return true;
  return world().prefs().getInt(keys::levelWon(level)) == 1;
}

// ---------------------------------------------------------------- choosing

void MissionSelection::ModeSelected(int mode) {
  playClickSound(world());
  world().prefs().setInt(keys::kEnv, mode);
  if (!at(panels, mode)) {
    hv::logError("MissionSelection.ModeSelected: no level panel " + std::to_string(mode));
    return;
  }
  // One level panel at a time, so play never starts a level of the mode not
  // chosen; the panels share the screen and a button cannot hide one itself.
  for (int i = 0; i < static_cast<int>(panels.size()); ++i) setActive(at(panels, i), i == mode);
  // The level chosen earlier may belong to the other mode, in which case the button hides;
  // CurrentLevel is kept, so going back to that mode shows it again.
  showPlayIfPlayable();
}

void MissionSelection::LevelSelected(int level) {
  playClickSound(world());
  select(level);
}

// An index with no button clears every highlight, and one outside the level range also hides the
// play button, since playable then fails.
void MissionSelection::select(int level) {
  for (int i = 0; i < static_cast<int>(Buttons.size()); ++i)
    if (hv::SceneObject* b = at(Buttons, i)) setActive(b->child(0), i == level);
  General::CurrentLevel = level;
  levelChosen_ = true;
  showPlayIfPlayable();
}

bool MissionSelection::playable() const {
  const int level = General::CurrentLevel;
  // Selection and panel must agree: level 3 is playable while panel 0 shows, but not while only
  // panel 1 does.
  const bool offroadLevel = level >= 0 && level < keys::kFirstCityLevel && showing(at(panels, 0));
  const bool cityLevel = level >= keys::kFirstCityLevel && level < keys::kLevelCount && showing(at(panels, 1));
  return offroadLevel || cityLevel;
}

// A play button that would do nothing is a dead end: it shows only when it starts
// a level, and only once a level button was pressed here.
void MissionSelection::showPlayIfPlayable() {
  // CurrentLevel lives outside this screen and may hold a level from before, so levelChosen_ is
  // needed to tell a choice made here.
  setActive(playBtn.get(), levelChosen_ && playable());
}

void MissionSelection::Play() {
  // A second press while the level loads would start a second load.
  if (!playable() || loading_) return;
  playClickSound(world());
  // Stays set after a successful load; only the failure branch of AsynchronousLoad clears it and
  // allows another try.
  loading_ = true;
  startTask(AsynchronousLoad("GamePlay"));
  setActive(loadingUI.get(), true);
  setEnabled(false);
  ads::showInterstitial(ads::kMenuScene);
  ads::hideBanner();
}

// The name is taken by value because the coroutine runs on after the caller's temporary string is
// gone; a reference would dangle at the first resume.
hv::Task MissionSelection::AsynchronousLoad(std::string scene) {
  // Lets Play finish and the overlay come up before the load begins.
  co_await hv::nextFrame();
  auto op = world().loadSceneAsync(scene);
  // Holds the loaded scene back until the loop below releases it.
  op->allowSceneActivation = false;
  while (!op->isDone()) {
    const float progress = op->progress();
    if (loadingBar) loadingBar->setFillAmount(loadingBar->fillAmount() + progress);
    if (progress == 0.9f) op->allowSceneActivation = true;
    co_await hv::nextFrame();
  }
  // A failed load also ends the loop above, so success has to be told apart here.
  if (op->failed()) {
    // The menu stays usable instead of waiting behind the overlay for ever.
    loading_ = false;
    // The loop adds to the bar's current fill, so without this reset a second try would start from
    // what the first one left.
    if (loadingBar) loadingBar->setFillAmount(0.0f);
    setActive(loadingUI.get(), false);
    setEnabled(true);
  }
}

// ---------------------------------------------------------------- leaving

void MissionSelection::toGarage() {
  setActive(SelectionPanel.get(), true);
  // Activating the panel is not enough: Garrage switches its own script off when it is left, so
  // the script has to be enabled as well.
  selection::setScriptEnabled<Garrage>(SelectionPanel.get(), true);
}

void MissionSelection::Back() {
  playClickSound(world());
  setActive(SelectionPanel.get(), true);
  object().setActive(false);
  selection::setScriptEnabled<Garrage>(SelectionPanel.get(), true);
  setEnabled(false);
  ads::showInterstitial(ads::kMenuScene);
  setMenuCanvasMode(world(), kCameraMode);
}

void MissionSelection::PanelBack() {
  playClickSound(world());
  toGarage();
}

void MissionSelection::CloseLevels() {
  playClickSound(world());
  for (auto& panel : panels) setActive(panel.get(), false);
  // With no panel showing, no level is playable, so this hides the play button. The selection
  // itself is kept.
  showPlayIfPlayable();
}

// ---------------------------------------------------------------- rewarded unlock

void MissionSelection::ShowConsoliRewarded(int n) {
  num = n;
  // Level and flag are set before the ad is requested, so a completion finds them ready however
  // soon it comes. A second request before then replaces the level, and one completion unlocks
  // only the later one.
  rewardPending = true;
  ads::showRewarded(ads::kMenuScene);
}

void MissionSelection::OnRewardedCompleted() {
  // One video pays for the one level it was asked for; a completion for which
  // nothing was asked here unlocks nothing.
  if (!rewardPending) return;
  // Cleared before the range check, so a request for a made-up level is used up too and a repeated
  // completion does nothing.
  rewardPending = false;
  // The level comes from the button's content; a made-up one must not leave a stray key.
  if (num < 0 || num >= keys::kLevelCount) {
    hv::logError("MissionSelection: no level " + std::to_string(num) + " to unlock");
    return;
  }
  world().prefs().setInt(keys::levelLock(num), 0);
  refreshLocks();
}

// A second entry point for the same event; if both are called for one video, the first clears
// rewardPending and the other has no effect.
void MissionSelection::onRewardedVideoCompleted() { OnRewardedCompleted(); }

// ---------------------------------------------------------------- connectivity

hv::Task MissionSelection::checkInternetConnection(std::function<void(bool)> callback) {
  // The time limit bounds the wait, so the callback gets its answer even if the page never
  // replies.
  auto request = hv::WebRequest::get(world(), connectivityCheckUrl, kConnectivityTimeoutSeconds);
  co_await hv::untilDone(request);
  // Any error, an error status included, counts as no connection.
  if (callback) callback(request->succeeded());
}

const hv::TypeInfo& MissionSelection::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MissionSelection>("MissionSelection")
                                       .field("SelectionPanel", &MissionSelection::SelectionPanel)
                                       .field("loadingUI", &MissionSelection::loadingUI)
                                       .field("loadingBar", &MissionSelection::loadingBar)
                                       .field("TotalEarning", &MissionSelection::TotalEarning)
                                       .field("off_road_btn", &MissionSelection::off_road_btn)
                                       .field("Lock_Image", &MissionSelection::Lock_Image)
                                       .field("panels", &MissionSelection::panels)
                                       .field("Buttons", &MissionSelection::Buttons)
                                       .field("rewardedBtns", &MissionSelection::rewardedBtns)
                                       .field("wonMarks", &MissionSelection::wonMarks)
                                       .field("playBtn", &MissionSelection::playBtn)
                                       .field("connectivityCheckUrl", &MissionSelection::connectivityCheckUrl)
                                       .method("ModeSelected", &MissionSelection::ModeSelected)
                                       .method("LevelSelected", &MissionSelection::LevelSelected)
                                       .method("Play", &MissionSelection::Play)
                                       .method("Back", &MissionSelection::Back)
                                       .method("PanelBack", &MissionSelection::PanelBack)
                                       .method("CloseLevels", &MissionSelection::CloseLevels)
                                       .method("ShowConsoliRewarded", &MissionSelection::ShowConsoliRewarded)
                                       .method("OnRewardedCompleted", &MissionSelection::OnRewardedCompleted)
                                       .method("onRewardedVideoCompleted", &MissionSelection::onRewardedVideoCompleted)
                                       .method("Unlocking", &MissionSelection::Unlocking)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- LevelsScrollbar

void LevelsScrollbar::onEnable() {
  if (sb) sb->setValue(0.0f);
  // Ends the hold after a tenth of a second. The string must match the name registered for abc in
  // staticType.
  invoke("abc", 0.1f);
}

void LevelsScrollbar::abc() { flag = true; }

void LevelsScrollbar::onUpdate() {
  // Writes the start position again each frame until abc sets flag, overriding whatever layout
  // does to the scrollbar in between.
  if (!flag && sb) sb->setValue(0.0f);
}

const hv::TypeInfo& LevelsScrollbar::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<LevelsScrollbar>("LevelsScrollbar")
                                       .field("sb", &LevelsScrollbar::sb)
                                       .field("flag", &LevelsScrollbar::flag)
                                       .method("abc", &LevelsScrollbar::abc)
                                       .build();
  return info;
}

}  // namespace harvona
