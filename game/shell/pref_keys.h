#pragma once
// Every key of the preference store the game uses, in one place.
#include <string>

namespace harvona::keys {

inline constexpr const char* kPrivacyOnce = "privace_once";  // int: 1 once consent is given
inline constexpr const char* kFirstTime = "FirstTime";       // int: exactly 1 once seeded
inline constexpr const char* kVolume = "Volume";             // float 0..1
inline constexpr const char* kMusic = "Music";               // float 0..1
inline constexpr const char* kTotalScore = "TotalScore";     // int: coin balance
inline constexpr const char* kSelectedVehicle = "SelectedVehicle";  // int 0..3
inline constexpr const char* kEnv = "Env";                   // int: 0 off-road, 1 city
inline constexpr const char* kOffroadOn = "offroad_on";
inline constexpr const char* kTutorialOffroad = "tut";
inline constexpr const char* kTutorialCity = "tut1";
inline constexpr const char* kGameRated = "GameRated";
// First-time hints, int: 1 once the hint has shown (never shown again).
inline constexpr const char* kHintWalk = "hint_walk";
inline constexpr const char* kHintGetIn = "hint_get_in";
inline constexpr const char* kHintArrow = "hint_arrow";
inline constexpr const char* kHintField = "hint_field";
inline constexpr const char* kHintCouple = "hint_couple";
inline constexpr const char* kHintPark = "hint_park";
// The player's settings; absent until first chosen, the defaults standing meanwhile.
inline constexpr const char* kShadows = "Shadows";               // int: 1 on, 0 off
inline constexpr const char* kResolutionScale = "ResolutionScale";  // int: percent the 3D scene is drawn at
inline constexpr const char* kSteeringInput = "SteeringInput";   // int: 0 arrow buttons, 1 steering wheel

inline constexpr int kLevelCount = 25;        // 0..14 off-road, 15..24 city
inline constexpr int kFirstCityLevel = 15;
inline constexpr int kTractorCount = 4;

// Index keys: prefix and plain decimal, no separator, no leading zeros.
inline std::string levelLock(int level) { return "lvl_lockstate" + std::to_string(level); }
// int: 1 once the level was won. The last level of a mode has no next level whose
// lock could tell, so its win needs a record of its own.
inline std::string levelWon(int level) { return "lvl_won" + std::to_string(level); }
inline std::string unlocked(int tractor) { return "Unlocked" + std::to_string(tractor); }
// Tractors 1..3 have a price; the key has two digits.
inline std::string tractorPrice(int tractor) { return "tractorPrice_0" + std::to_string(tractor); }

}  // namespace harvona::keys
