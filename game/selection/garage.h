#pragma once
// The garage panel: one tractor model at a time with its specification card,
// browsing, buying with coins and confirming the tractor to drive.
#include <vector>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona {

class Garrage : public hv::Component {
  HV_TYPE(Garrage, hv::Component)
public:
  hv::Ref<hv::SceneObject> MissionSelectionPanel;  // carries MissionSelection
  hv::Ref<hv::SceneObject> MainMenuPanel;          // carries Main_Menu
  int count = 0;                                   // the tractor on show
  std::vector<hv::Ref<hv::SceneObject>> tractors;  // display models by tractor index
  std::vector<hv::Ref<hv::SceneObject>> specs;     // specification cards, same indexing
  std::vector<int> prices;                         // working prices, rebuilt every frame
  hv::Ref<hv::SceneObject> nextBtn;
  hv::Ref<hv::SceneObject> buyBtn;
  hv::Ref<hv::SceneObject> lockPic;
  int currCarPrice = 0;
  hv::Ref<hv::Text> price;
  hv::Ref<hv::Text> TotalEarning;
  hv::Ref<hv::SceneObject> cashDialog;  // not enough coins; its OK calls Ok

  void LeftArrow();
  void RightArrow();
  void Select_Sniper(int c);
  void Buy();
  void Ok();
  void Next();
  void Back();
  void OnDisableTween();

  void ActiveVehicles(int j);
  void HideAllVehicles();

  // Owned when its working price is 0 or its ownership flag holds its index.
  bool isOwned(int tractor);

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;

private:
  int tractorCount() const { return static_cast<int>(tractors.size()); }
  void rebuildPrices();
  int workingPrice(int tractor);
  // Leaves the garage: this script off, every model hidden, the coins dialog
  // closed, the canvas back to overlay.
  void leave();
  void openMainMenu();
};

}  // namespace harvona
