#pragma once
// Holds scene builds back until the test lets them through, so a test sees a load
// in flight for as long as it needs, however fast or slow the worker thread is.
//
//   LoadGate gate;                      // declared after the world: it opens
//   w->setSceneSource(gate.source(dir));   // when destroyed, so no build waits
//   gate.close();                       // past the end of the test
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/content/json_scene_source.h"

namespace testing_support {

class LoadGate {
public:
  LoadGate();
  ~LoadGate();
  LoadGate(const LoadGate&) = delete;
  LoadGate& operator=(const LoadGate&) = delete;

  // A JSON scene source for `contentDir` whose builds wait at this gate.
  std::unique_ptr<hv::JsonSceneSource> source(const std::filesystem::path& contentDir);

  void close();
  void open();
  // Builds that have reached the gate (waiting or through), and finished.
  int started() const;
  int finished() const;
  // Waits until `n` builds have reached the gate; false after a minute.
  bool waitUntilStarted(int n) const;

  struct State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool open = true;
    int started = 0;
    int finished = 0;
  };

private:
  std::shared_ptr<State> state_;
};

}  // namespace testing_support
