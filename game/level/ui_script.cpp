/*
 * Runs a level from set-up to exit. onCreate picks the scenery, tractor and spawn points by level
 * and vehicle index, and onStart prepares the score and the objective text that TypeText later
 * types out. SuccessFunction and FailFunction delay the outcome dialogs, which stop the clock and
 * the audio; success also saves the pay and the unlocked level. The menu buttons undo or keep that
 * stopped state and leave through leaveFor, which loads the next scene behind an overlay. The time
 * scale, the listener's pause flag and the active dialogs are the shared state that onUpdate reads
 * or the buttons must keep consistent.
 */
#include "game/level/ui_script.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/ads/ad_calls.h"
#include "game/level/level_support.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/coins.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {

hv::Ref<UIScript> UIScript::instance_;

namespace {

// Keeps hierarchy order, so the position of a child under its parent is its index in the list. A
// null parent gives an empty list.
std::vector<hv::Ref<hv::SceneObject>> childrenOf(hv::SceneObject* parent) {
  std::vector<hv::Ref<hv::SceneObject>> out;
  if (!parent) return out;
  for (int i = 0; i < parent->childCount(); ++i) out.emplace_back(parent->child(i));
  return out;
}

hv::SceneObject* childAt(hv::SceneObject* parent, int index, const char* what) {
  // A null parent passes through silently, so nested calls report a missing child once, where it
  // is missing, and not again further out.
  if (!parent) return nullptr;
  if (hv::SceneObject* c = parent->child(index)) return c;
  logContentFault(std::string(what) + " '" + parent->path() + "' has no child " + std::to_string(index));
  return nullptr;
}

// Splits UTF-8 text into its characters, so a letter never arrives in halves.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0xC3 shifted right by 5 is 0x6, so "é" (C3 A9) is taken as 2
    // bytes. A byte that fits no lead pattern counts as 1, so the loop always advances.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // Text cut off in the middle of a character must not push i past the end.
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

void setInteractable(hv::SceneObject* o, bool on) {
  if (!o) return;
  if (auto* b = o->getComponent<hv::Button>()) b->interactable = on;
}

void setMusicEnabled(hv::World& world, bool on) {
  // The music is found by its object name, so renaming that object in the scene leaves it out of
  // reach here.
  if (hv::SceneObject* music = world.find("AudioSource"))
    if (auto* a = music->getComponent<hv::AudioSource>()) a->setEnabled(on);
}

}  // namespace

int UIScript::currentLevel() const { return General::CurrentLevel; }

// Looks the tractor up on each call from the saved selection, so nothing has to be kept in step
// with it; callers must accept null.
hv::SceneObject* UIScript::selectedTractor() const {
  return tractorElement(tractorArr, selectedVehicle(world()), "UIScript.tractorArr");
}

// ---------------------------------------------------------------- set-up

void UIScript::onCreate() {
  const int L = currentLevel();
  setActive(fade_image.get(), false);
  // The clock is global to the world and the outcome dialogs set it to 0, so a new level starts it
  // explicitly.
  world().time.timeScale = 1.0f;

  instance_ = this;
  setActive(walking_object.get(), false);

  auto& prefs = world().prefs();
  if (!prefs.hasKey(keys::kTutorialOffroad)) prefs.setInt(keys::kTutorialOffroad, 0);
  if (!prefs.hasKey(keys::kTutorialCity)) prefs.setInt(keys::kTutorialCity, 0);
  // Both flags end at 1 once a level has been created, whatever was stored before.
  prefs.setInt(keys::kTutorialCity, 1);
  prefs.setInt(keys::kTutorialOffroad, 1);

  // These values replace whatever the two fields held, so a height change has to be made here to
  // take effect below.
  t1y = 0.53f;
  t2y = 0.41f;

  // The list has to be filled before the lookup two lines down.
  levels = childrenOf(LevelsParent.get());
  setActive(element(envLevl, L, "UIScript.envLevl"), true);
  setActive(element(levels, L, "UIScript.levels"), true);

  if (hv::SceneObject* trolley = world().findWithTag("static_trolly"))
    setActive(childAt(trolley, L % 10, "static trolley"), true);
  else
    logContentFault("no object tagged static_trolly");

  const int V = selectedVehicle(world());
  // A bad saved index is only logged; tractor is then null and the steps that use it are skipped,
  // while the rest of the level is still set up.
  if (!isTractorIndex(V))
    hv::logError("saved progress: \"SelectedVehicle\" is " + std::to_string(V) + ", no tractor; the level has none");
  hv::SceneObject* tractor = tractorElement(tractorArr, V, "UIScript.tractorArr");
  // Child 6 of the tractor holds the loads, and the ten level variants start at its child 4: level
  // 13 gives 13 % 10 + 4 = 7.
  if (tractor) setActive(childAt(childAt(tractor, 6, "tractor"), L % 10 + 4, "tractor load holder"), true);

  POS = childrenOf(posParent.get());
  posFarmer = childrenOf(farmerPOSParent.get());

  hv::SceneObject* farmerSpawn = element(posFarmer, L, "UIScript.posFarmer");
  // Without a farmer or a spawn point for this level the farmer stays where the scene put him.
  if (farmer && farmerSpawn) {
    farmer->transform().setEulerAngles(farmerSpawn->transform().eulerAngles());
    farmer->transform().setPosition(farmerSpawn->transform().position());
  }

  hv::SceneObject* spawn = element(POS, L, "UIScript.POS");
  if (tractor && spawn) {
    // A local position is copied to a local position, so the result depends on the parents of both
    // objects, whereas the rotation below is set in world terms.
    glm::vec3 p = spawn->transform().localPosition();
    switch (V) {
      case 0:
      case 1: tractor->transform().setLocalPosition(p); break;
      // Tractors 2 and 3 are raised above the spawn point: at a spawn height of 1.0 they stand at
      // 1.53 and 1.41, while 0 and 1 stay at 1.0.
      case 2: tractor->transform().setLocalPosition(p + glm::vec3(0, t1y, 0)); break;
      case 3: tractor->transform().setLocalPosition(p + glm::vec3(0, t2y, 0)); break;
      default: break;
    }
    tractor->transform().setEulerAngles(spawn->transform().eulerAngles());
    // Switched on last, so it first appears at its spawn point and already turned.
    tractor->setActive(true);
  }
  invoke("MakeStatic", 4.0f);
}

void UIScript::onStart() {
  // The listener's pause outlives the dialogs that set it, so it is lifted before the level is
  // heard.
  world().listener.pause = false;
  setActive(loadingScreenBG.get(), false);
  ads::hideBanner();
  const int L = currentLevel();
  // With no entry for this level, score keeps the value its field already had.
  if (const int* s = element(scoreArray, L, "UIScript.scoreArray")) score = *s;
  const std::string* text = element(objTextArray, L, "UIScript.objTextArray");
  if (objText) {
    if (text) objText->text = *text;
    textComp = objText->object().getComponent<hv::Text>();
    // The text is read back from the label rather than from the array, so a level without an entry
    // types out the label's own text. The label is then emptied because TypeText only appends.
    message = textComp->text;
    textComp->text.clear();
  }
  tictic = object().getComponent<hv::AudioSource>();
  // Stays locked until TypeText has added the last character.
  setInteractable(btn_okay.get(), false);
}

// Holds the tractor still while the farmer walks. A player quick enough to be
// seated already would be left in a tractor nothing frees again.
void UIScript::MakeStatic() {
  if (TractorEntry* entry = TractorEntry::instance(); entry && entry->seated()) return;
  setBodyKinematic(selectedTractor(), true);
}

// ---------------------------------------------------------------- objective

void UIScript::ShowObjective() {
  startTask(TypeText());
  setActive(objective.get(), true);
}

// Adds one character per letterPause, so 40 characters at 0.05 take about 2 seconds. It relies on
// onStart having filled message and emptied the label.
hv::Task UIScript::TypeText() {
  // The split characters live in the coroutine's frame across the waits, so a later change to
  // message does not disturb the typing.
  for (const std::string& letter : characters(message)) {
    if (textComp) textComp->text += letter;
    if (tictic) tictic->play();
    co_await hv::seconds(letterPause);
  }
  setInteractable(btn_okay.get(), true);
}

void UIScript::BtnOk() {
  playClickSound(world());
  // Dismissing the objective also sets the clock running, whatever had stopped it.
  world().time.timeScale = 1.0f;
  setActive(objective.get(), false);
  setMusicEnabled(world(), true);
}

// ---------------------------------------------------------------- outcome

void UIScript::SuccessFunction() {
  // The dialog follows a second later, with the score label already filled in.
  invoke("Dia_Success", 1.0f);
  if (scoreText) scoreText->text = std::to_string(score);
}

void UIScript::FailFunction() { invoke("Dia_Failed", 0.5f); }

void UIScript::Dia_Failed() {
  // Stopping the clock also makes onUpdate ignore the back key, so a pause cannot open over the
  // result.
  world().time.timeScale = 0.0f;
  world().listener.pause = true;
  setActive(dia_failed.get(), true);
  ads::showInterstitial(ads::kLevelScene);
  ads::showBanner(ads::kLevelScene);
}

void UIScript::Dia_Success() {
  const int L = currentLevel();
  auto& prefs = world().prefs();
  world().listener.pause = true;
  invoke("ShowRatePopup", 1.25f);
  setActive(dia_success.get(), true);
  // The pay and the next level together, so a kill cannot keep one without the other.
  prefs.transaction([&] {
    // The last level has no successor to unlock, hence the tighter bound. Winning level 0 sets the
    // lock of level 1 to 0 and marks level 0 as won.
    if (L >= 0 && L < keys::kLevelCount - 1) prefs.setInt(keys::levelLock(L + 1), 0);
    if (L >= 0 && L < keys::kLevelCount) prefs.setInt(keys::levelWon(L), 1);
    // Paid on each call without looking at the won mark, so replaying a won level earns its score
    // again.
    prefs.setInt(keys::kTotalScore, addCoins(prefs.getInt(keys::kTotalScore), score));
  });
  world().time.timeScale = 0.0f;
  ads::showInterstitial(ads::kLevelScene);
  ads::showBanner(ads::kLevelScene);
}

// Leaves the audio alone; Btn_Paused silences the listener and the music before it calls this.
void UIScript::PauseFunction() {
  world().time.timeScale = 0.0f;
  setActive(dia_pause.get(), true);
  ads::showInterstitial(ads::kLevelScene);
  ads::showBanner(ads::kLevelScene);
}

// ---------------------------------------------------------------- back key

namespace {
// Tests the whole hierarchy, so a dialog that is active itself but sits under a hidden parent does
// not count as showing.
bool shows(const hv::Ref<hv::SceneObject>& o) { return o && o->activeInHierarchy(); }
}  // namespace

void UIScript::onUpdate() {
  // Under a full-screen ad the key is the ad's; the dialog behind it stays as it is.
  if (!world().input.backPressed() || world().input.covered()) return;
  // Checked before the clock, since a paused level has it at 0 too. With settings open over the
  // pause menu, the first press closes settings and the second resumes.
  if (shows(dia_pause)) {
    if (shows(dia_settings))
      Settings_Back();
    else
      Btn_Resume();
    return;
  }
  // A stopped clock means an outcome, the objective or a load holds the level:
  // pausing over it would let resume start the clock behind that screen.
  if (world().time.timeScale == 0.0f || shows(dia_success) || shows(dia_failed) || shows(loadingScreenBG) ||
      shows(dia_settings))
    return;
  Btn_Paused();
}

// ---------------------------------------------------------------- buttons

void UIScript::Btn_Paused() {
  playClickSound(world());
  // Set after the click sound has been started; Btn_Resume lifts it before its own click for the
  // same reason.
  world().listener.pause = true;
  setMusicEnabled(world(), false);
  PauseFunction();
}

void UIScript::Btn_Resume() {
  world().listener.pause = false;
  playClickSound(world());
  setMusicEnabled(world(), true);
  // Undoes the stop made by PauseFunction; without it the level would stay frozen behind a closed
  // dialog.
  world().time.timeScale = 1.0f;
  setActive(dia_pause.get(), false);
  ads::hideBanner();
}

// What every leaving button shares, after its own steps: the load behind the
// overlay, with the audio running again.
void UIScript::leaveFor(const std::string& scene) {
  // The task waits a frame before it loads, which gives the overlay switched on below time to
  // appear. While it shows, onUpdate ignores the back key.
  startTask(AsynchronousLoad(scene));
  setActive(loadingScreenBG.get(), true);
  world().listener.pause = false;
}

void UIScript::Btn_Restart() {
  playClickSound(world());
  world().time.timeScale = 1.0f;
  // General::CurrentLevel is not touched, so the reloaded scene builds the same level again.
  leaveFor("GamePlay");
}

void UIScript::Btn_MainMenu() {
  playClickSound(world());
  // The panel number is static and so survives the scene change; it has to be set before the menu
  // scene reads it.
  EnableRespectivePanel::menuPanelNum = 1;
  world().time.timeScale = 1.0f;
  leaveFor("Menu");
  ads::hideBanner();
}

void UIScript::Btn_Next() {
  playClickSound(world());
  world().time.timeScale = 1.0f;
  EnableRespectivePanel::menuPanelNum = 3;
  // The mission screen opens on the level after this one (the last level has
  // none: it is offered again), so one press of Play starts it. The level stays
  // current here until the menu takes over.
  const int L = currentLevel();
  // Level 4 preselects 5, and the last level preselects itself. An index out of range leaves the
  // preselection as it was.
  if (L >= 0 && L < keys::kLevelCount) General::PreselectedLevel = L + 1 < keys::kLevelCount ? L + 1 : L;
  leaveFor("Menu");
  ads::hideBanner();
}

// Leaves the time scale as it is: the menu scene sets it when it opens.
void UIScript::BtnLevels() {
  playClickSound(world());
  EnableRespectivePanel::menuPanelNum = 3;
  leaveFor("Menu");
  ads::hideBanner();
}

void UIScript::VehicleSelection() {
  playClickSound(world());
  EnableRespectivePanel::menuPanelNum = 2;
  leaveFor("Menu");
}

void UIScript::Btn_Settings() {
  playClickSound(world());
  setActive(dia_settings.get(), true);
}

void UIScript::Settings_Back() {
  playClickSound(world());
  setActive(dia_settings.get(), false);
}

void UIScript::LoadTheLevel(int buildIndex) {
  setActive(loadingScreenBG.get(), true);
  startTask(LoadLevelWithRealProgressBar(buildIndex));
}

// Takes the scene name by value because the coroutine runs on after its caller has returned, when
// a reference could dangle.
hv::Task UIScript::AsynchronousLoad(std::string scene) {
  co_await hv::nextFrame();
  auto op = world().loadSceneAsync(scene);
  // Holds the finished scene back until the loop below releases it.
  op->allowSceneActivation = false;
  for (;;) {
    if (op->isDone()) co_return;
    const float progress = op->progress();
    if (loadingBar) loadingBar->setFillAmount(loadingBar->fillAmount() + progress);
    // An exact comparison: the held load has to report 0.9f itself for the scene to be released.
    // The loop then goes on until the operation is done.
    if (progress == 0.9f) op->allowSceneActivation = true;
    co_await hv::nextFrame();
  }
}

hv::Task UIScript::LoadLevelWithRealProgressBar(int buildIndex) {
  // Kept in a member, so the operation is still held after this short task has ended.
  ao = world().loadSceneAsync(buildIndex);
  co_await hv::nextFrame();
}

// ---------------------------------------------------------------- rating

void UIScript::ShowRatePopup() {
  // Asks on even level indices only, and only while the stored rating flag is 0: levels 0 and 2
  // can ask, level 3 does not.
  if (currentLevel() % 2 != 0 || world().prefs().getInt(keys::kGameRated) != 0) return;
  setActive(rateUsPopup.get(), true);
}

// Takes the rating counted from 1: 3 lights stars 0 to 2 and shows emoji 2. The rated flag is
// stored at once, so a low rating ends the asking as well.
void UIScript::Stars(int num) {
  auto& prefs = world().prefs();
  for (size_t i = 0; i < stars.size(); ++i) {
    prefs.setInt(keys::kGameRated, 1);
    if (static_cast<int>(i) < num) setActive(stars[i].get(), true);
  }
  setActive(element(emojis, num - 1, "UIScript.emojis"), true);
  prefs.setInt(keys::kGameRated, 1);
  setActive(rateGroup.get(), false);
  if (rateUsResponse) rateUsResponse->text = "Thank You!";
  // From 4 stars up the popup closes at 0.5 and the page opens at 1.2, so the popup goes first.
  // Below that it only closes, a little later, which leaves the thanks readable.
  if (num >= 4) {
    invoke("RateUs", 1.2f);
    invoke("NoThanks", 0.5f);
  } else {
    invoke("NoThanks", 1.25f);
  }
}

void UIScript::RateUs() {
  // A failure is only logged; the rated flag was already stored by Stars, so the player is not
  // asked again.
  if (!world().services.openUrl(rateUrl)) hv::logWarning("the rating page address '" + rateUrl + "' was not opened");
}

// Writes no flag, so closing the popup without choosing stars lets it come back after a later win.
void UIScript::NoThanks() { setActive(rateUsPopup.get(), false); }

// ---------------------------------------------------------------- type table

const hv::TypeInfo& UIScript::staticType() {
  // Lists the fields and methods that can be reached by name. The names given to invoke in this
  // class are among the methods, so renaming one means changing both strings. Lists and handles
  // filled at run time, such as levels, POS, textComp and ao, are left out.
  static const hv::TypeInfo info = hv::TypeBuilder<UIScript>("UIScript")
                                       .field("fade_image", &UIScript::fade_image)
                                       .field("walking_object", &UIScript::walking_object)
                                       .field("tractorArr", &UIScript::tractorArr)
                                       .field("farmer", &UIScript::farmer)
                                       .field("LevelsParent", &UIScript::LevelsParent)
                                       .field("envLevl", &UIScript::envLevl)
                                       .field("posParent", &UIScript::posParent)
                                       .field("farmerPOSParent", &UIScript::farmerPOSParent)
                                       .field("t1y", &UIScript::t1y)
                                       .field("t2y", &UIScript::t2y)
                                       .field("objective", &UIScript::objective)
                                       .field("objText", &UIScript::objText)
                                       .field("objTextArray", &UIScript::objTextArray)
                                       .field("letterPause", &UIScript::letterPause)
                                       .field("btn_okay", &UIScript::btn_okay)
                                       .field("scoreArray", &UIScript::scoreArray)
                                       .field("score", &UIScript::score)
                                       .field("loadingScreenBG", &UIScript::loadingScreenBG)
                                       .field("loadingBar", &UIScript::loadingBar)
                                       .field("dia_pause", &UIScript::dia_pause)
                                       .field("dia_success", &UIScript::dia_success)
                                       .field("dia_failed", &UIScript::dia_failed)
                                       .field("dia_settings", &UIScript::dia_settings)
                                       .field("scoreText", &UIScript::scoreText)
                                       .field("rateUsPopup", &UIScript::rateUsPopup)
                                       .field("rateGroup", &UIScript::rateGroup)
                                       .field("stars", &UIScript::stars)
                                       .field("emojis", &UIScript::emojis)
                                       .field("rateUsResponse", &UIScript::rateUsResponse)
                                       .field("rateUrl", &UIScript::rateUrl)
                                       .field("message", &UIScript::message)
                                       .method("ShowObjective", &UIScript::ShowObjective)
                                       .method("BtnOk", &UIScript::BtnOk)
                                       .method("MakeStatic", &UIScript::MakeStatic)
                                       .method("SuccessFunction", &UIScript::SuccessFunction)
                                       .method("FailFunction", &UIScript::FailFunction)
                                       .method("Dia_Success", &UIScript::Dia_Success)
                                       .method("Dia_Failed", &UIScript::Dia_Failed)
                                       .method("PauseFunction", &UIScript::PauseFunction)
                                       .method("Btn_Paused", &UIScript::Btn_Paused)
                                       .method("Btn_Resume", &UIScript::Btn_Resume)
                                       .method("Btn_Restart", &UIScript::Btn_Restart)
                                       .method("Btn_MainMenu", &UIScript::Btn_MainMenu)
                                       .method("Btn_Next", &UIScript::Btn_Next)
                                       .method("BtnLevels", &UIScript::BtnLevels)
                                       .method("VehicleSelection", &UIScript::VehicleSelection)
                                       .method("Btn_Settings", &UIScript::Btn_Settings)
                                       .method("Settings_Back", &UIScript::Settings_Back)
                                       .method("LoadTheLevel", &UIScript::LoadTheLevel)
                                       .method("ShowRatePopup", &UIScript::ShowRatePopup)
                                       .method("Stars", &UIScript::Stars)
                                       .method("RateUs", &UIScript::RateUs)
                                       .method("NoThanks", &UIScript::NoThanks)
                                       .build();
  return info;
}

}  // namespace harvona
