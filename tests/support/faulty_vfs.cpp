/*
 * Puts a wrapper around SQLite's default VFS whose file handles forward to the real ones, while
 * xWrite counts, limits or kills on the way. FaultyVfs objects hold nothing themselves: they
 * register the wrapper and set g, the one state that every handle consults. killAtEveryWrite()
 * forks a child for each write number and installs the wrapper only there, so the parent's g stays
 * untouched and the parent reopens the leftovers through its own VFS.
 */
#include "support/faulty_vfs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace testing_support {

namespace {

constexpr const char* kName = "harvona-faulty";

// SQLite keeps pointers to vfs and methods after registration and opening, so both live in static
// storage rather than in a FaultyVfs.
struct State {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
  int64_t budget = -1;  // bytes left before SQLITE_FULL; negative: no limit
  int killAt = 0;       // 0: never
  FaultyVfs::KillPoint point = FaultyVfs::KillPoint::Before;
  int writes = 0;
};
State g;

// Our file handle, followed in the same allocation by the real one.
struct File {
  // Must stay first: SQLite knows only this part, and the casts between File and sqlite3_file need
  // both at one address.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
  // Counted before the comparison, so 1 means the next write and a killAt of 0 never matches. The
  // kill is also decided before the budget, which therefore cannot prevent it.
  ++g.writes;
  if (g.killAt == g.writes) {
    // A torn write: of 4096 bytes only the first 2048 reach the file.
    if (g.point == FaultyVfs::KillPoint::HalfWay) real(f)->pMethods->xWrite(real(f), data, n / 2, offset);
    if (g.point == FaultyVfs::KillPoint::After) real(f)->pMethods->xWrite(real(f), data, n, offset);
    raise(SIGKILL);
  }
  if (g.budget >= 0) {
    // A write that does not fit is refused whole and costs nothing. With a budget of 100, a write
    // of 60 leaves 40, a second 60 fails, and a later 40 still passes.
    if (g.budget < n) return SQLITE_FULL;
    g.budget -= n;
  }
  return real(f)->pMethods->xWrite(real(f), data, n, offset);
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* d, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), d, n, o); }
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// SQLite writes to the mapped region directly, so changes to shared memory are neither counted nor
// limited by xWrite.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), offset, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return real(f)->pMethods->xUnfetch(real(f), offset, p); }

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The real handle takes the space just behind ours, which szOsFile made SQLite allocate.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->base.pMethods = nullptr;
  int rc = g.real->xOpen(g.real, name, file->real, flags, outFlags);
  // SQLite closes a handle only when it has methods; a failed real open has none.
  if (file->real->pMethods) {
    // SQLite calls the shared-memory methods only from version 2 and the fetch methods from
    // version 3. Passing on the real version keeps it from calling a forwarder whose target does
    // not exist; 3 is as far as our table goes.
    g.methods.iVersion = file->real->pMethods->iVersion < 3 ? file->real->pMethods->iVersion : 3;
    file->base.pMethods = &g.methods;
  }
  return rc;
}

void install() {
  // With the wrapper already the default, this would find the wrapper itself and xOpen would call
  // itself without end. That is why only one may exist at a time.
  g.real = sqlite3_vfs_find(nullptr);
  // The copy keeps the real functions for everything but opening, such as deleting files and
  // checking access.
  g.vfs = *g.real;
  g.vfs.zName = kName;
  g.vfs.szOsFile = static_cast<int>(sizeof(File)) + g.real->szOsFile;
  g.vfs.xOpen = xOpen;
  g.methods = sqlite3_io_methods{
      .iVersion = 3,
      .xClose = xClose,
      .xRead = xRead,
      .xWrite = xWrite,
      .xTruncate = xTruncate,
      .xSync = xSync,
      .xFileSize = xFileSize,
      .xLock = xLock,
      .xUnlock = xUnlock,
      .xCheckReservedLock = xCheckReservedLock,
      .xFileControl = xFileControl,
      .xSectorSize = xSectorSize,
      .xDeviceCharacteristics = xDeviceCharacteristics,
      .xShmMap = xShmMap,
      .xShmLock = xShmLock,
      .xShmBarrier = xShmBarrier,
      .xShmUnmap = xShmUnmap,
      .xFetch = xFetch,
      .xUnfetch = xUnfetch,
  };
  sqlite3_vfs_register(&g.vfs, 1);
}

}  // namespace

FaultyVfs::FaultyVfs() {
  sqlite3_initialize();
  install();
  // g outlives each object, so limits set through an earlier one are cleared here.
  g.budget = -1;
  g.killAt = 0;
  g.writes = 0;
}

FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(&g.vfs);
  sqlite3_vfs_register(g.real, 1);
}

void FaultyVfs::failWritesAfter(int64_t bytes) {
  g.budget = bytes;
  // This restarts the count for killAtWrite() too, if a kill is already set.
  g.writes = 0;
}

void FaultyVfs::killAtWrite(int n, KillPoint point) {
  g.killAt = n;
  g.point = point;
  g.writes = 0;
}

const char* killPointName(FaultyVfs::KillPoint point) {
  switch (point) {
    case FaultyVfs::KillPoint::Before:
      return "before";
    case FaultyVfs::KillPoint::HalfWay:
      return "half-way through";
    case FaultyVfs::KillPoint::After:
      return "after";
  }
  return "?";
}

int killAtEveryWrite(const std::filesystem::path& file,
                     const std::function<void(std::unique_ptr<hv::Preferences>)>& change,
                     const std::function<void(hv::Preferences& reopened, const KillRun&)>& check) {
  // A change of a few dozen keys takes a handful of writes; this bounds a store that never stops.
  constexpr int kMaxWrites = 200;
  const std::filesystem::path scratch = file.string() + ".pristine";
  std::error_code ec;
  // In WAL mode the latest commits may exist only in "-wal", so the side files belong to the
  // snapshot.
  for (const char* side : {"", "-wal", "-shm"})
    if (std::filesystem::exists(file.string() + side))
      std::filesystem::copy_file(file.string() + side, scratch.string() + side,
                                 std::filesystem::copy_options::overwrite_existing, ec);
  int runs = 0;
  for (FaultyVfs::KillPoint point :
       {FaultyVfs::KillPoint::Before, FaultyVfs::KillPoint::HalfWay, FaultyVfs::KillPoint::After}) {
    // For a change of three writes, n = 1, 2 and 3 are killed and n = 4 completes: four runs for
    // this point, twelve over all three.
    for (int n = 1; n <= kMaxWrites; ++n) {
      for (const char* side : {"", "-wal", "-shm"}) {
        // Removed even when the snapshot has no such file, or a "-wal" left by the last child
        // could be replayed into the restored store.
        std::filesystem::remove(file.string() + side, ec);
        if (std::filesystem::exists(scratch.string() + side))
          std::filesystem::copy_file(scratch.string() + side, file.string() + side, ec);
      }
      fflush(nullptr);  // the child must not flush our buffered output a second time
      pid_t child = fork();
      if (child == -1) {
        ADD_FAILURE() << "fork failed";
        return runs;
      }
      if (child == 0) {
        FaultyVfs vfs;
        auto prefs = hv::openSqlitePreferences(file);
        // Set after opening, so writes made while opening the store do not count.
        vfs.killAtWrite(n, point);
        // The store is handed over, so it is closed by the end of this call and writes made on
        // closing are covered.
        change(std::move(prefs));
        // Skips exit handlers and static destructors, which belong to the parent's test run.
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ++runs;
      KillRun run{n, point, WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL};
      // Any other ending, such as a crash or an uncaught exception, is an error of the change
      // itself and stops the series.
      if (!run.killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        ADD_FAILURE() << "the child ended with status " << status;
        return runs;
      }
      {
        SCOPED_TRACE(std::string("killed ") + killPointName(point) + " write " + std::to_string(n));
        auto reopened = hv::openSqlitePreferences(file);
        check(*reopened, run);
      }
      // A completed run means n is past the last write. It has been checked as well, with killed
      // false.
      if (!run.killed) break;
    }
  }
  return runs;
}

}  // namespace testing_support
