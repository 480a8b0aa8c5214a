#pragma once
// A SQLite VFS over the default one that makes writes fail as on a full disk, or
// kills the process at a chosen write, for tests of what a store leaves behind.
// While one exists it is SQLite's default VFS; one at a time.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/prefs/preferences.h"

namespace testing_support {

class FaultyVfs {
public:
  enum class KillPoint { Before, HalfWay, After };

  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // Writes fail with SQLITE_FULL once `bytes` more bytes have been written;
  // a negative budget lets every write through.
  void failWritesAfter(int64_t bytes);
  // The nth write from now (1 = the next) raises SIGKILL at `point`.
  void killAtWrite(int n, KillPoint point);
};

const char* killPointName(FaultyVfs::KillPoint point);

// One run of killAtEveryWrite: where the child was killed, if it was.
struct KillRun {
  int write = 0;
  FaultyVfs::KillPoint point = FaultyVfs::KillPoint::Before;
  bool killed = false;
};

// Runs `change` on the store at `file` in a child process killed at its first
// write, then again killed at its second, and so on (before, half-way through
// and after each write) until a run completes; after each run `check` gets the
// store reopened. `change` owns the store it is given. Returns the number of runs.
int killAtEveryWrite(const std::filesystem::path& file,
                     const std::function<void(std::unique_ptr<hv::Preferences>)>& change,
                     const std::function<void(hv::Preferences& reopened, const KillRun&)>& check);

}  // namespace testing_support
