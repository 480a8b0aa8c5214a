#pragma once
// The mediation debugger: why a placement shows what it shows. It reads the
// controller, the adapter registry and the sandbox request log, and changes
// nothing. `describe` makes the listing; `MediationDebugger` draws it over the
// screen, toggled with Tab in the window and by the driver's `debugger` command.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/type.h"

namespace harvona::Orvane::Debugger {

// One adapter slot of the registry: a network serving one kind of ad.
struct AdapterRow {
  int key = 0;
  std::string network;  // "Admob", "Vistal", ...
  std::string format;   // "interstitial", "rewarded", "banner", "native"
  bool registered = false;   // an adapter is built in under the key
  bool initialized = false;  // the controller started it
  bool loaded = false;       // an interstitial or rewarded ad is ready; a banner or panel was asked of it
  std::string lastEvent, lastError;
  int requests = 0;          // what the network was sent for this kind so far
};

// One network of a placement's walk, and why it would or would not serve.
struct Candidate {
  std::string network;
  std::string verdict;  // "picked", "no adapter", "not initialised", "no ad loaded"
};

struct PlacementRow {
  int sceneId = 0;
  std::string sceneName;
  std::string format;
  std::string picked;  // the network a show call would use now; empty for none
  std::string note;    // why the walk stops where it does, when it is not a network's own answer
  std::vector<Candidate> walk;
};

struct Report {
  bool controller = false;
  bool initialized = false;
  bool hideAds = false;
  std::vector<AdapterRow> adapters;
  std::vector<PlacementRow> placements;
};

Report describe();
nlohmann::json toJson(const Report& report);
// The overlay's text, one line per row.
std::vector<std::string> lines(const Report& report);

// The overlay: a full-screen text panel over everything, refreshed while open.
class MediationDebugger : public hv::Component {
  HV_TYPE(MediationDebugger, hv::Component)
public:
  bool isOpen() const { return open_; }
  void setOpen(bool open);
  void Toggle() { setOpen(!open_); }

  void onUpdate() override;
  void onDestroy() override;

private:
  void refresh();
  bool open_ = false;
  hv::Ref<hv::SceneObject> overlay_;
  double nextRefresh_ = 0.0;
};

}  // namespace harvona::Orvane::Debugger
