#include "game/selection/garage.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/selection/mission_selection.h"
#include "game/selection/selection_support.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "packages/tween/position_tween.h"

namespace harvona {


namespace {
constexpr int kPricedTractors = 4;  // entry 0 is the free tractor
}

// ---------------------------------------------------------------- prices and ownership

void Garrage::rebuildPrices() {
  auto& p = world().prefs();
  if (prices.size() < kPricedTractors) prices.resize(kPricedTractors);
  prices[0] = 0;
  for (int i = 1; i < kPricedTractors; ++i) prices[static_cast<size_t>(i)] = p.getInt(keys::tractorPrice(i));
}

int Garrage::workingPrice(int tractor) {
  rebuildPrices();
  if (tractor < 0 || tractor >= static_cast<int>(prices.size())) return 0;
  return prices[static_cast<size_t>(tractor)];
}

bool Garrage::isOwned(int tractor) {
  return workingPrice(tractor) == 0 || world().prefs().getInt(keys::unlocked(tractor)) == tractor;
}

// ---------------------------------------------------------------- showing models

void Garrage::ActiveVehicles(int j) {
  for (int i = 0; i < tractorCount(); ++i) setActive(tractors[static_cast<size_t>(i)].get(), i == j);
}

void Garrage::HideAllVehicles() {
  for (auto& t : tractors) setActive(t.get(), false);
}

// ---------------------------------------------------------------- lifecycle

void Garrage::onCreate() { world().prefs().setInt(keys::kSelectedVehicle, 0); }

void Garrage::onEnable() {
  setMenuCanvasMode(world(), kCameraMode);
  EnableRespectivePanel::menuPanelNum = 2;
  count = 0;
  ActiveVehicles(0);
}

void Garrage::onUpdate() {
  if (world().input.backPressed()) {
    playClickSound(world());
    object().setActive(false);
    openMainMenu();
    leave();
    return;
  }
  auto& p = world().prefs();
  if (TotalEarning) TotalEarning->text = std::to_string(p.getInt(keys::kTotalScore));
  rebuildPrices();
  const int n = tractorCount();
  for (int i = 0; i < n && i < static_cast<int>(specs.size()); ++i)
    setActive(specs[static_cast<size_t>(i)].get(), i == count);

  if (n == 0) return;
  if (count < 0) count = n - 1;
  if (count == n) count = 0;
  currCarPrice = workingPrice(count);
  const bool owned = isOwned(count);
  if (price) price->text = owned ? "Owned" : std::to_string(currCarPrice);
  setActive(buyBtn.get(), !owned);
  setActive(nextBtn.get(), owned);
  setActive(lockPic.get(), !owned);
}

// ---------------------------------------------------------------- browsing

void Garrage::LeftArrow() {
  playClickSound(world());
  --count;
  if (count < 0) count = tractorCount() - 1;
  ActiveVehicles(count);
}

void Garrage::RightArrow() {
  playClickSound(world());
  ++count;
  if (count >= tractorCount()) count = 0;
  ActiveVehicles(count);
}

void Garrage::Select_Sniper(int c) {
  playClickSound(world());
  // An index the content made up would later index past the price table.
  if (c < 0 || c >= tractorCount()) {
    hv::logError("Garrage.Select_Sniper: no tractor " + std::to_string(c));
    return;
  }
  count = c;
  ActiveVehicles(c);
}

// ---------------------------------------------------------------- buying

void Garrage::Buy() {
  playClickSound(world());
  // Decided on the tractor on show now, not on last frame's labels: an arrow and
  // a buy in one frame must not charge one tractor's price for another, and an
  // owned tractor is never charged twice.
  if (count < 0 || count >= tractorCount() || isOwned(count)) return;
  currCarPrice = workingPrice(count);
  // Only a damaged save holds a negative price; paying it would mint coins.
  if (currCarPrice < 0) {
    hv::logError("Garrage.Buy: tractor " + std::to_string(count) + " has the price " + std::to_string(currCarPrice) +
                 " in saved progress; not for sale");
    return;
  }
  auto& p = world().prefs();
  const int coins = p.getInt(keys::kTotalScore);
  if (coins < currCarPrice) {
    HideAllVehicles();
    setActive(cashDialog.get(), true);
    return;
  }
  // Coins and ownership together: a kill between them must not take the coins and keep the lock.
  p.transaction([&] {
    p.setInt(keys::kTotalScore, coins - currCarPrice);  // 0 <= price <= coins: cannot overflow
    p.setInt(keys::unlocked(count), count);
  });
}

void Garrage::Ok() {
  playClickSound(world());
  setActive(cashDialog.get(), false);
  ActiveVehicles(count);
}

// ---------------------------------------------------------------- leaving

void Garrage::leave() {
  setEnabled(false);
  HideAllVehicles();
  // Left open, the dialog would greet the next visit over a tractor it does not concern.
  setActive(cashDialog.get(), false);
  setMenuCanvasMode(world(), kScreenOverlay);
}

void Garrage::openMainMenu() {
  setActive(MainMenuPanel.get(), true);
  selection::setScriptEnabled<Main_Menu>(MainMenuPanel.get(), true);
}

void Garrage::Next() {
  // Only an owned tractor can be confirmed (the next button shows only then).
  if (count < 0 || count >= tractorCount() || !isOwned(count)) return;
  playClickSound(world());
  EnableRespectivePanel::menuPanelNum = 3;
  object().setActive(false);
  leave();
  world().prefs().setInt(keys::kSelectedVehicle, count);
  setActive(MissionSelectionPanel.get(), true);
  selection::setScriptEnabled<MissionSelection>(MissionSelectionPanel.get(), true);
}

void Garrage::Back() {
  playClickSound(world());
  object().setActive(false);
  openMainMenu();
  leave();
}

void Garrage::OnDisableTween() {
  auto* tween = world().findFirst<hv::tween::PositionTween>();
  if (!tween) return;
  // Removal waits for the end of the frame; the object must not move meanwhile.
  tween->setEnabled(false);
  world().destroy(*tween);
}

const hv::TypeInfo& Garrage::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Garrage>("Garrage")
                                       .field("MissionSelectionPanel", &Garrage::MissionSelectionPanel)
                                       .field("MainMenuPanel", &Garrage::MainMenuPanel)
                                       .field("count", &Garrage::count)
                                       .field("tractors", &Garrage::tractors)
                                       .field("specs", &Garrage::specs)
                                       .field("prices", &Garrage::prices)
                                       .field("nextBtn", &Garrage::nextBtn)
                                       .field("buyBtn", &Garrage::buyBtn)
                                       .field("lockPic", &Garrage::lockPic)
                                       .field("currCarPrice", &Garrage::currCarPrice)
                                       .field("price", &Garrage::price)
                                       .field("TotalEarning", &Garrage::TotalEarning)
                                       .field("cashDialog", &Garrage::cashDialog)
                                       .method("LeftArrow", &Garrage::LeftArrow)
                                       .method("RightArrow", &Garrage::RightArrow)
                                       .method("Select_Sniper", &Garrage::Select_Sniper)
                                       .method("Buy", &Garrage::Buy)
                                       .method("Ok", &Garrage::Ok)
                                       .method("Next", &Garrage::Next)
                                       .method("Back", &Garrage::Back)
                                       .method("OnDisableTween", &Garrage::OnDisableTween)
                                       .method("ActiveVehicles", &Garrage::ActiveVehicles)
                                       .method("HideAllVehicles", &Garrage::HideAllVehicles)
                                       .build();
  return info;
}

}  // namespace harvona
