#pragma once
// The mission selection panel: two mission modes, their level panels with
// locks from saved progress, unlocking a level by a rewarded video, and the
// background load of the level scene behind the loading overlay.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/core/type.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scrollbar.h"

namespace harvona {

namespace Orvane {
class OrvaneAdsMediation;
}

class MissionSelection : public hv::Component {
  HV_TYPE(MissionSelection, hv::Component)
public:
  // The screen, set the first time it runs; empty once its scene is gone.
  static MissionSelection* instance() { return instance_.get(); }
  // The level whose unlock by rewarded video was asked for last, and whether that
  // video is still to complete. Both live for the process.
  static int num;
  static bool rewardPending;

  hv::Ref<hv::SceneObject> SelectionPanel;  // the garage panel, carries Garrage
  hv::Ref<hv::SceneObject> loadingUI;
  hv::Ref<hv::Image> loadingBar;
  hv::Ref<hv::Text> TotalEarning;
  hv::Ref<hv::Button> off_road_btn;
  hv::Ref<hv::SceneObject> Lock_Image;
  std::vector<hv::Ref<hv::SceneObject>> panels;        // 0 off-road levels, 1 city levels
  std::vector<hv::Ref<hv::SceneObject>> Buttons;       // by level index; child 0 highlight, 2 lock icon
  std::vector<hv::Ref<hv::SceneObject>> rewardedBtns;  // by level index
  std::vector<hv::Ref<hv::SceneObject>> wonMarks;      // by level index, shown on levels won
  hv::Ref<hv::SceneObject> playBtn;
  // The always-reachable page that the connectivity check asks for.
  std::string connectivityCheckUrl;

  void ModeSelected(int num);
  void LevelSelected(int num);
  void Play();
  void Back();
  void PanelBack();
  // Back to the mode buttons: the level list closes, the screen stays.
  void CloseLevels();
  void ShowConsoliRewarded(int n);
  void OnRewardedCompleted();
  void onRewardedVideoCompleted();

  // Refreshes one level button from its lock flag: only ever towards the open look.
  void Unlocking(int num);
  // Won: an open level whose next level of the same mode is open, or, for the
  // last level of a mode, whose win was saved.
  bool isWon(int level);
  hv::Task AsynchronousLoad(std::string scene);
  // Reports, through `callback`, whether the check page could be fetched.
  hv::Task checkInternetConnection(std::function<void(bool)> callback);

  bool isSubscribed() const { return subscription_ != 0; }

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;

private:
  void refreshLocks();
  // The selected level belongs to the level panel showing.
  bool playable() const;
  void showPlayIfPlayable();
  // Highlights and selects a level, as its button does but without the click.
  void select(int level);
  // Opens the panel and selection handed over by Next after a win, once.
  void takePreselection();
  void subscribeToRewards();
  void toGarage();

  static hv::Ref<MissionSelection> instance_;
  hv::Ref<Orvane::OrvaneAdsMediation> rewardSource_;
  hv::Event<>::Token subscription_ = 0;
  bool loading_ = false;
  bool levelChosen_ = false;
};

// Holds the level list's scrollbar at its start for a moment after the list
// first opens, while the list lays itself out; later openings only reset it.
class LevelsScrollbar : public hv::Component {
  HV_TYPE(LevelsScrollbar, hv::Component)
public:
  hv::Ref<hv::Scrollbar> sb;
  bool flag = false;

  void abc();

  void onEnable() override;
  void onUpdate() override;
};

}  // namespace harvona
