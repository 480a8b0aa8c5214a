#pragma once
// The game's calls into the mediation controller. Each is skipped while no
// controller exists, so a scene opened without the start-up scene (tests,
// tools) asks for no ads instead of failing.
namespace harvona::ads {

// Ad scene ids: the menu-side screens and the level dialogs.
inline constexpr int kMenuScene = 0;
inline constexpr int kLevelScene = 1;

void showBanner(int adSceneId);
void hideBanner();
void showInterstitial(int adSceneId);
void showRewarded(int adSceneId);

}  // namespace harvona::ads
