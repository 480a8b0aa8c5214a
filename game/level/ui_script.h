#pragma once
// The level controller: builds the level for General::CurrentLevel and the
// selected tractor, types the objective, and ends the level with its outcome
// dialogs and in-level menus.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

class UIScript : public hv::Component {
  HV_TYPE(UIScript, hv::Component)
public:
  // The controller of the current level scene; set when it is created, empty
  // once that scene is gone.
  static UIScript* instance() { return instance_.get(); }

  // ---- set-up and objective ----
  hv::Ref<hv::SceneObject> fade_image;
  hv::Ref<hv::SceneObject> walking_object;
  std::vector<hv::Ref<hv::SceneObject>> tractorArr;  // by tractor index 0..3
  hv::Ref<hv::SceneObject> farmer;
  hv::Ref<hv::SceneObject> LevelsParent;
  std::vector<hv::Ref<hv::SceneObject>> levels;  // built at creation
  std::vector<hv::Ref<hv::SceneObject>> envLevl;
  hv::Ref<hv::SceneObject> posParent;
  std::vector<hv::Ref<hv::SceneObject>> POS;  // built at creation
  hv::Ref<hv::SceneObject> farmerPOSParent;
  std::vector<hv::Ref<hv::SceneObject>> posFarmer;  // built at creation
  float t1y = 0.53f;
  float t2y = 0.41f;
  hv::Ref<hv::SceneObject> objective;
  hv::Ref<hv::Text> objText;
  std::vector<std::string> objTextArray;
  hv::Ref<hv::Text> textComp;
  std::string message;
  float letterPause = 0.05f;
  hv::Ref<hv::AudioSource> tictic;
  hv::Ref<hv::SceneObject> btn_okay;
  std::vector<int> scoreArray;
  int score = 0;

  // ---- outcome and menus ----
  hv::Ref<hv::SceneObject> loadingScreenBG;
  hv::Ref<hv::Image> loadingBar;
  std::shared_ptr<hv::AsyncOperation> ao;
  hv::Ref<hv::SceneObject> dia_pause, dia_success, dia_failed, dia_settings;
  hv::Ref<hv::Text> scoreText;
  hv::Ref<hv::SceneObject> rateUsPopup;
  hv::Ref<hv::SceneObject> rateGroup;
  std::vector<hv::Ref<hv::SceneObject>> stars;
  std::vector<hv::Ref<hv::SceneObject>> emojis;  // entry n-1 for n stars
  hv::Ref<hv::Text> rateUsResponse;
  std::string rateUrl;  // the store page the in-level rating opens

  void onCreate() override;
  void onStart() override;
  // The back key pauses a running level and, pressed again, resumes it.
  void onUpdate() override;

  void ShowObjective();
  hv::Task TypeText();
  void BtnOk();
  void MakeStatic();

  void SuccessFunction();
  void FailFunction();
  void Dia_Success();
  void Dia_Failed();
  void PauseFunction();
  void Btn_Paused();
  void Btn_Resume();
  void Btn_Restart();
  void Btn_MainMenu();
  void Btn_Next();
  void BtnLevels();
  void VehicleSelection();
  void Btn_Settings();
  void Settings_Back();
  void LoadTheLevel(int buildIndex);
  void ShowRatePopup();
  void Stars(int num);
  void RateUs();
  void NoThanks();

  hv::Task AsynchronousLoad(std::string scene);
  hv::Task LoadLevelWithRealProgressBar(int buildIndex);

  // The selected tractor, or null.
  hv::SceneObject* selectedTractor() const;
  int currentLevel() const;

private:
  void leaveFor(const std::string& scene);
  static hv::Ref<UIScript> instance_;
};

}  // namespace harvona
