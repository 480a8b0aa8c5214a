/*
 * Tests a key-value store for ints and floats, first through a contract that runs against an
 * in-memory and an SQLite implementation, then through cases that need a real file. Contract tests
 * write, compare, reopen and compare again, so one loop checks both the live values and what was
 * persisted. The SQLite tests inspect the file through connections of their own, and damage, lock,
 * fill up or kill around the store. Afterwards they count log lines and moved-aside copies. Those
 * counts are cumulative within a log capture, so it has to be cleared after any setup whose lines
 * should not count.
 */
#include "engine/prefs/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/faulty_vfs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hv::PrefType;
using hv::PrefValue;

using testing_support::TempDir;

PrefValue intValue(int v) { return PrefValue{PrefType::Int, v, 0.0f}; }
PrefValue floatValue(float v) { return PrefValue{PrefType::Float, 0, v}; }
// Builds floats that no literal can express, such as a NaN with a chosen payload. 0x3fc00000, for
// example, gives 1.5f.
PrefValue floatBits(uint32_t bits) { return floatValue(std::bit_cast<float>(bits)); }
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

// Lets one table hold both types by choosing the setter from the tag. The setter's bool answer is
// dropped, so tests that care whether a write was saved call setInt or setFloat directly, or look
// at the log.
void write(hv::Preferences& p, std::string_view key, const PrefValue& v) {
  if (v.type == PrefType::Int)
    p.setInt(key, v.i);
  else
    p.setFloat(key, v.f);
}

// Checks every read path, including that the other type reads as 0.
void expectStored(const hv::Preferences& p, std::string_view key, const PrefValue& want) {
  // Names the key in any failure below, since most callers run this helper in a loop over many
  // keys.
  SCOPED_TRACE("key '" + std::string(key) + "'");
  EXPECT_TRUE(p.hasKey(key));
  std::optional<PrefValue> got = p.find(key);
  // The value is dereferenced next, so a missing one must stop here. An ASSERT returns from this
  // helper alone; the calling test carries on.
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->type, want.type);
  if (want.type == PrefType::Int) {
    EXPECT_EQ(got->i, want.i);
    EXPECT_EQ(p.getInt(key), want.i);
    // Zero bits mean exactly +0.0. This also catches a store that hands out the int's own bits as
    // a float, for example 0x3fc00000 read as 1.5.
    EXPECT_EQ(bitsOf(p.getFloat(key)), 0u);
  } else {
    // Bits again, so that a changed NaN payload or a lost sign of zero counts as a failure.
    EXPECT_EQ(bitsOf(got->f), bitsOf(want.f));
    EXPECT_EQ(bitsOf(p.getFloat(key)), bitsOf(want.f));
    EXPECT_EQ(p.getInt(key), 0);
  }
}

void expectAbsent(const hv::Preferences& p, std::string_view key) {
  SCOPED_TRACE("key '" + std::string(key) + "'");
  EXPECT_FALSE(p.hasKey(key));
  EXPECT_FALSE(p.find(key).has_value());
  EXPECT_EQ(p.getInt(key), 0);
  EXPECT_EQ(bitsOf(p.getFloat(key)), 0u);  // +0.0, not -0.0 or NaN
}

// A file that is missing or cannot be opened gives the same empty string as an empty file. A test
// that relies on the contents has to check that they are not empty.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The explicit length lets NUL bytes through, and the stream flushes when
// it is destroyed on return, so the next reader sees the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares without dumping kilobytes of binary into the failure message.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the shorter string. If one is a prefix of the other, as "abc"
  // is of "abcd", the offset reported is the shorter length, 3.
  auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                       << "; first difference at offset " << (diff.first - got.begin());
}

// A linear congruential generator modulo 2^32, relying on unsigned wrap-around. The same seed
// gives the same bytes, so a failure can be repeated. The top byte is used because the low bits of
// such a generator repeat after short periods.
std::string noise(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

// Runs SQL on the file through a connection of its own, as another tool would.
void execSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  // The message is copied before SQLite's buffer is freed, and the connection is closed before the
  // final ASSERT, which would otherwise return with the connection still open.
  std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The integer column of a row as the file holds it, read by a connection of its own.
std::optional<int64_t> storedInt(const fs::path& file, const char* key) {
  // Gives nullopt when the file cannot be opened, the table is missing or the row is absent.
  // Another connection sees committed data alone, so this tells what was saved from what the store
  // merely holds in memory.
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  std::optional<int64_t> out;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT ival FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
    // SQLITE_STATIC makes SQLite use the caller's buffer without copying it, which works because
    // the statement is finalized before this function returns. Length -1 reads up to the first
    // NUL.
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
  }
  // The statement goes first: sqlite3_close refuses to close a connection that still has one. Both
  // calls accept null, so the failed paths may run through here too.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// The suffixes SQLite adds to a database's name for its write-ahead log, the shared-memory index
// of that log, and the rollback journal.
bool isSideFile(const std::string& name) {
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (name.ends_with(side)) return true;
  return false;
}

// "<name>.corrupt-yyyymmdd-hhmmss", maybe followed by "-<counter>".
bool isMovedAsideName(const std::string& name, const std::string& original) {
  const std::string prefix = original + ".corrupt-";
  if (!name.starts_with(prefix)) return false;
  const std::string rest = name.substr(prefix.size());
  // The size test runs first so the iterators stay inside the string. A count of 0 is true for the
  // empty range, which the last return has to allow for.
  auto digits = [&](size_t from, size_t count) {
    return rest.size() >= from + count &&
           std::all_of(rest.begin() + from, rest.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
  };
  // Eight digits, a dash and six digits make 15 characters. The size is tested before rest[8] is
  // read.
  if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
  // Either nothing follows the timestamp, or a dash and at least one digit do. With 16 characters
  // the digit check covers an empty range and passes, so the last condition is what rejects a bare
  // trailing dash.
  return rest.size() == 15 || (rest[15] == '-' && digits(16, rest.size() - 16) && rest.size() > 16);
}

// The moved-aside databases next to `file`, without their side files.
std::vector<fs::path> corruptCopies(const fs::path& file) {
  std::vector<fs::path> out;
  const std::string prefix = file.filename().string() + ".corrupt-";
  // Directory order is unspecified, so the result is sorted below; callers compare two listings
  // with each other. Side files moved along with a database start with the same prefix, hence the
  // filter.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !isSideFile(name)) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Back ends for the shared contract ----

struct MemoryBackend {
  std::unique_ptr<hv::Preferences> open() { return hv::makeMemoryPreferences(); }
  // Nothing to persist: the same store stands for the reopened one.
  void reopen(std::unique_ptr<hv::Preferences>&) {}
};

// Owns the folder as well as the way to open the store, so reopening leads back to the same file.
struct SqliteBackend {
  TempDir dir;
  std::unique_ptr<hv::Preferences> open() { return hv::openSqlitePreferences(dir.path() / "prefs.db"); }
  void reopen(std::unique_ptr<hv::Preferences>& prefs) {
    // The old store has to close first. A plain assignment would open the second store while the
    // first still held the file, and the first would then close after the second had loaded.
    prefs.reset();
    prefs = open();
  }
};

// Fixture for the behaviour both back ends share. The store is opened by a member initializer, so
// it is ready when the test body starts.
template <class Backend>
class PreferencesContract : public ::testing::Test {
protected:
  // Fails a contract test that logged an error, even if its values were right. It runs before the
  // members are destroyed, so the store's final close is not covered.
  void TearDown() override { EXPECT_EQ(log.errors(), std::vector<std::string>{}); }
  void reopen() { backend.reopen(prefs); }

  // The order of these members matters. The capture comes first so that it sees what opening logs,
  // and the backend must exist before prefs is initialized from it. Destruction runs backwards,
  // closing the store while the other two still exist.
  hv::LogCapture log;
  Backend backend;
  std::unique_ptr<hv::Preferences> prefs = backend.open();
};

// Gives the generated suites readable names in place of type indices.
struct BackendNames {
  template <class T>
  static std::string GetName(int) {
    // Any type other than MemoryBackend is named "Sqlite", so a third back end needs a branch of
    // its own.
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
  }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;

}  // namespace

TYPED_TEST_SUITE(PreferencesContract, Backends, BackendNames);

TYPED_TEST(PreferencesContract, AbsentKeyReadsZero) {
  // Members are reached through this-> because the fixture is a dependent base class in a typed
  // test; an unqualified name would not be looked up there.
  expectAbsent(*this->prefs, "coins");
  expectAbsent(*this->prefs, "");
  EXPECT_TRUE(this->prefs->keys().empty());
}

TYPED_TEST(PreferencesContract, StoresEachTypeExactlyAcrossReopen) {
  // Takes each type to its limits, plus floats whose value alone does not identify them: negative
  // zero and NaNs with payload or sign. The key holding a NUL is built with the length 8, 4 + 1 +
  // 3 characters, because the constructor without a length would stop at "with".
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"int.zero", intValue(0)},
      {"int.negative", intValue(-42)},
      {"int.max", intValue(std::numeric_limits<int>::max())},
      {"int.min", intValue(std::numeric_limits<int>::min())},
      {"float.plain", floatValue(1.5f)},
      {"float.zero", floatValue(0.0f)},
      {"float.negative-zero", floatValue(-0.0f)},
      {"float.fraction", floatValue(0.1f)},
      {"float.denormal", floatValue(std::numeric_limits<float>::denorm_min())},
      {"float.lowest", floatValue(std::numeric_limits<float>::lowest())},
      {"float.infinity", floatValue(-std::numeric_limits<float>::infinity())},
      {"float.nan-with-payload", floatBits(0x7fc12345u)},
      {"float.negative-nan", floatBits(0xffc00000u)},
      {"", intValue(7)},
      {std::string("with\0nul", 8), intValue(8)},
      {"unicode.ñandú", floatValue(2.25f)},
  };
  for (const auto& [key, value] : cases) write(*this->prefs, key, value);
  // The first pass checks the live store and then reopens it, so the second repeats the same
  // checks on what came back from the file.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    for (const auto& [key, value] : cases) expectStored(*this->prefs, key, value);
    // The count catches a key that was stored under an altered name in addition to the right one.
    EXPECT_EQ(this->prefs->keys().size(), cases.size());
    expectAbsent(*this->prefs, "with");  // the part before the NUL is another key
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, StoredZeroIsTellableFromAbsent) {
  // getInt and getFloat answer 0 for a stored zero and for an absent key alike, so hasKey and find
  // have to make the difference, after a reopen too.
  this->prefs->setInt("coins", 0);
  this->prefs->setFloat("speed", 0.0f);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "coins", intValue(0));
    expectStored(*this->prefs, "speed", floatValue(0.0f));
    expectAbsent(*this->prefs, "gems");
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, KeysAreExactAndCaseSensitive) {
  this->prefs->setInt("Volume", 1);
  this->prefs->setInt("volume", 2);
  this->prefs->setFloat("VOLUME", 3.0f);
  this->prefs->setInt("", 4);
  // A default view has a null data pointer. Bound to SQL as it is, that would become NULL and not
  // the empty text, so this write must be seen to replace the 4 stored under "".
  this->prefs->setInt(std::string_view{}, 5);  // the same empty key
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "Volume", intValue(1));
    expectStored(*this->prefs, "volume", intValue(2));
    expectStored(*this->prefs, "VOLUME", floatValue(3.0f));
    expectStored(*this->prefs, "", intValue(5));
    // Near misses: another case in the last letter, a space at either end, a shorter and a longer
    // key.
    for (const char* near : {"volumE", "volume ", " volume", "volum", "volumes"}) expectAbsent(*this->prefs, near);
    // The order is by byte value. Upper case sorts before lower case, so "VOLUME" comes before
    // "Volume", which comes before "volume".
    EXPECT_EQ(this->prefs->keys(), (std::vector<std::string>{"", "VOLUME", "Volume", "volume"}));
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, KeyViewNeedNotEndTheString) {
  const std::string buffer = "music.volume.backup";
  // No NUL follows the 12 characters of this view. A store that treated its data as a C string
  // would write "music.volume.backup", which the absent check below would catch.
  const std::string_view key = std::string_view(buffer).substr(0, 12);  // "music.volume"
  this->prefs->setInt(key, 5);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "music.volume", intValue(5));
    expectAbsent(*this->prefs, buffer);
    EXPECT_EQ(this->prefs->keys(), std::vector<std::string>{"music.volume"});
    this->reopen();
  }
}

namespace {

// Two writes to one key. The contract test checks that the second wins; the SQLite test also uses
// `changes` to check whether it touched the file.
struct Overwrite {
  const char* name;
  PrefValue first;
  PrefValue second;
  bool changes;  // whether the second write must reach the file
};

// Whether a write changes anything goes by type and bits, not by ==. Zero to negative zero is a
// change, while the same NaN twice is not. 0x3fc00000 is the bit pattern of 1.5f, so the last two
// rows differ in nothing but the type.
const Overwrite kOverwrites[] = {
    {"same int", intValue(7), intValue(7), false},
    {"other int", intValue(7), intValue(8), true},
    {"same float", floatValue(1.5f), floatValue(1.5f), false},
    {"other float", floatValue(1.5f), floatValue(1.75f), true},
    {"zero then negative zero", floatValue(0.0f), floatValue(-0.0f), true},
    {"negative zero then zero", floatValue(-0.0f), floatValue(0.0f), true},
    {"same NaN", floatBits(0x7fc00001u), floatBits(0x7fc00001u), false},
    {"NaN with other payload", floatBits(0x7fc00001u), floatBits(0x7fc00002u), true},
    {"int zero then float zero", intValue(0), floatValue(0.0f), true},
    {"float zero then int zero", floatValue(0.0f), intValue(0), true},
    {"int holding float bits then that float", intValue(0x3fc00000), floatValue(1.5f), true},
    {"float then int holding its bits", floatValue(1.5f), intValue(0x3fc00000), true},
};

}  // namespace

TYPED_TEST(PreferencesContract, LastWriteWinsWithTypeAndBits) {
  for (const Overwrite& c : kOverwrites) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("k.") + c.name;
    write(*this->prefs, key, c.first);
    write(*this->prefs, key, c.second);
    expectStored(*this->prefs, key, c.second);
  }
  // One reopen serves the whole table, because every case writes under a key made from its own
  // name.
  this->reopen();
  for (const Overwrite& c : kOverwrites) {
    SCOPED_TRACE(std::string(c.name) + " (reopened)");
    expectStored(*this->prefs, std::string("k.") + c.name, c.second);
  }
}

TYPED_TEST(PreferencesContract, KeysAreSortedAndUnique) {
  const std::vector<std::string> written = {"zeta", "alpha", "Beta", "alpha", "a", "b.2", "b.10", "", "zeta"};
  for (size_t n = 0; n < written.size(); ++n) this->prefs->setInt(written[n], static_cast<int>(n));
  // std::unique removes adjacent duplicates only, so the sort has to come first. The nine writes
  // leave seven keys, with "b.10" ahead of "b.2" because '1' sorts before '2'.
  std::vector<std::string> expected = written;
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(this->prefs->keys(), expected);
  this->reopen();
  EXPECT_EQ(this->prefs->keys(), expected);
}

// ---- SQLite only ----

namespace {

// Reads the file's commit counter through a connection of its own; it moves
// whenever another connection commits a change.
class CommitWatcher {
public:
  // The connection stays open for the watcher's lifetime because data_version values can be
  // compared only within one connection. ADD_FAILURE is used since an ASSERT cannot return from a
  // constructor.
  explicit CommitWatcher(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
  }
  // Correct after a failed open as well: SQLite normally hands back a handle even then, and
  // closing null does nothing.
  ~CommitWatcher() { sqlite3_close(db_); }
  // A copy would close the same handle a second time.
  CommitWatcher(const CommitWatcher&) = delete;
  CommitWatcher& operator=(const CommitWatcher&) = delete;

  // Gives -1 if the query fails. Two failed reads then compare equal, so a test expecting a change
  // fails and does not pass by accident.
  int64_t version() const {
    sqlite3_stmt* s = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
  }

private:
  sqlite3* db_ = nullptr;
};

// Holds the file's write lock, so any write that reaches SQLite, even one that
// would change no byte, fails and is logged.
class WriteLock {
public:
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
  // lock nothing until then.
  explicit WriteLock(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot lock " << file;
  }
  // Nothing was written under the lock, so the rollback just releases it for the store's next
  // write.
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

private:
  sqlite3* db_ = nullptr;
};

// Unlike the contract fixture this one opens no store, so a test can prepare or damage the file
// first. open() uses the current value of `file`, which tests may point elsewhere. There is no
// check at the end: tests that care about the log count its lines themselves.
class PreferencesSqlite : public ::testing::Test {
protected:
  std::unique_ptr<hv::Preferences> open() { return hv::openSqlitePreferences(file); }

  hv::LogCapture log;
  TempDir dir;
  fs::path file = dir.path() / "prefs.db";
};

}  // namespace

TEST_F(PreferencesSqlite, OnlyChangingWritesReachTheFile) {
  auto prefs = open();
  for (const Overwrite& c : kOverwrites) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("k.") + c.name;
    write(*prefs, key, c.first);
    if (c.changes) {
      CommitWatcher watcher(file);
      // The version has to be read before the write. It moves for commits by other connections,
      // and the store's connection is one of those.
      const int64_t before = watcher.version();
      write(*prefs, key, c.second);
      EXPECT_NE(watcher.version(), before);
    } else {
      // With the lock held, a write that reached SQLite would add an error line, so the empty log
      // checked below proves that the store recognised the value as unchanged.
      WriteLock lock(file);
      write(*prefs, key, c.second);
    }
    {
      // Repeats the second write. It must cost nothing even where the first value had another type
      // or other bits, so the store has to compare with the latest value.
      WriteLock lock(file);
      write(*prefs, key, c.second);  // what is stored now, whatever came before
    }
    EXPECT_EQ(log.errors(), std::vector<std::string>{});
  }
  // The lock does stop a write that reaches the file.
  {
    WriteLock lock(file);
    prefs->setInt("k.same int", 99);
  }
  // The key held 7, so 99 is a real change and is logged. Without this the empty logs above could
  // simply mean that the lock had no effect.
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(PreferencesSqlite, CreatesMissingFolders) {
  file = dir.path() / "saves" / "slot 1" / "prefs.db";
  // The temporary store is destroyed at the end of the statement, so the file is closed before it
  // is looked at.
  open()->setInt("day", 12);
  EXPECT_TRUE(fs::is_regular_file(file));
  expectStored(*open(), "day", intValue(12));
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

TEST_F(PreferencesSqlite, WritesSurviveAKilledProcess) {
  fflush(nullptr);  // the child must not flush our buffered output a second time
  // The child writes and dies with the store still open, so nothing that closing would save can
  // help. "day" is written twice to check that the later value is the one that survives.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto prefs = open();
    prefs->setInt("day", 3);
    prefs->setFloat("day.progress", 0.25f);
    prefs->setInt("day", 4);
    // SIGKILL cannot be caught, so no destructor or exit handler runs. Should the process get past
    // it, _exit ends it normally and the parent's status check fails.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto prefs = open();
  expectStored(*prefs, "day", intValue(4));
  expectStored(*prefs, "day.progress", floatValue(0.25f));
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

namespace {

// One way for a file to be unusable. `make` leaves that file at the given path and runs before the
// store under test is opened.
struct Corruption {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

// A store of several pages, closed cleanly so everything sits in the main file.
void makeHealthyStore(const fs::path& file) {
  auto prefs = hv::openSqlitePreferences(file);
  // The value equals the number in the key, so a later test can work out what a key should hold
  // from its name.
  for (int n = 0; n < 400; ++n) prefs->setInt("farm.plot." + std::to_string(n) + ".moisture", n);
}

// SQLite keeps the page size as two big-endian bytes at offset 16: 0x10 0x00 means 4096. 65536
// does not fit, so it is stored as 1. The casts stop a char above 0x7f from being sign-extended.
// Needs at least 18 bytes.
uint32_t pageSize(const std::string& db) {
  uint32_t size = (static_cast<uint8_t>(db[16]) << 8) | static_cast<uint8_t>(db[17]);
  return size == 1 ? 65536 : size;
}

// Ranges from bytes that are no database, through real databases with damaged or missing pages, to
// intact ones whose table has the wrong shape. The SQLite header is built with the length 16 to
// keep its closing NUL, and 4080 bytes of noise complete 4096.
const Corruption kCorruptions[] = {
    {"garbage", [](const fs::path& f) { writeFile(f, noise(5000, 1)); }},
    {"garbage after a SQLite header",
     [](const fs::path& f) { writeFile(f, std::string("SQLite format 3\0", 16) + noise(4080, 2)); }},
    {"damaged table pages",
     [](const fs::path& f) {
       makeHealthyStore(f);
       std::string db = readFile(f);
       const uint32_t page = pageSize(db);
       // Makes sure that both overwritten pages exist and that at least one page follows them.
       ASSERT_GE(db.size(), 4 * page);
       // The noise is as long as what it replaces, so the file keeps its size. Page 1 starts at
       // offset 0, so offset `page` is the start of page 2.
       std::string hit = noise(2 * page, 3);
       db.replace(page, hit.size(), hit);  // pages 2 and 3: the table and its key index
       writeFile(f, db);
     }},
    {"truncated",
     [](const fs::path& f) {
       makeHealthyStore(f);
       std::string db = readFile(f);
       // Keeps the header and the schema but drops pages that they still refer to.
       writeFile(f, db.substr(0, pageSize(db) * 2));
     }},
    {"table with other columns",
     [](const fs::path& f) { execSql(f, "CREATE TABLE prefs(name TEXT, amount BLOB); INSERT INTO prefs VALUES('a', x'00');"); }},
    {"table without a unique key",
     [](const fs::path& f) {
       // The column names are the ones the store uses; what is missing is uniqueness of the key.
       // Its row for "day" must not be loaded, which the test checks with expectAbsent.
       execSql(f, "CREATE TABLE prefs(key TEXT, type INTEGER NOT NULL, ival INTEGER, fval REAL);"
                  "INSERT INTO prefs VALUES('day', 0, 5, NULL);");
     }},
};

}  // namespace

TEST_F(PreferencesSqlite, UnreadableFileIsMovedAsideAndReplaced) {
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    c.make(file);
    // The bytes are taken before the store sees the file, so the copy can be compared with the
    // damage as it was made.
    const std::string original = readFile(file);
    // Drops the lines of the previous case, so the counts below belong to this one.
    log.clear();

    auto prefs = open();
    EXPECT_TRUE(prefs->keys().empty());
    expectAbsent(*prefs, "day");
    const std::vector<fs::path> copies = corruptCopies(file);
    // An ASSERT, because copies[0] is used from here on.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(isMovedAsideName(copies[0].filename().string(), "prefs.db")) << copies[0];
    EXPECT_TRUE(sameBytes(readFile(copies[0]), original));
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    // The single line must name both paths, so a user can find where the old file went.
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];

    prefs->setInt("day", 9);
    prefs.reset();
    expectStored(*open(), "day", intValue(9));
    // The replacement opens without a new error or another copy, so the recovery happened just
    // once.
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(corruptCopies(file), copies);
    EXPECT_TRUE(sameBytes(readFile(copies[0]), original));
  }
}

namespace {

// Files keyed by the suffix after the database's own name ("" is the database).
using FileSet = std::vector<std::pair<std::string, std::string>>;

void writeFiles(const fs::path& file, const FileSet& files) {
  // The suffix is added to the whole path as text. Joining it with / would make it a file inside a
  // folder named after the database.
  for (const auto& [suffix, bytes] : files) writeFile(file.string() + suffix, bytes);
}

struct BrokenWithSideFiles {
  const char* name;
  // The test takes the second entry as the side file that must not be empty, so a case has to list
  // the database first and a side file after it.
  std::function<FileSet(const fs::path& file)> make;  // returns what must be kept, byte for byte
};

const BrokenWithSideFiles kBrokenWithSideFiles[] = {
    {"garbage with stray side files",
     [](const fs::path& f) {
       FileSet files = {{"", noise(4096, 4)}, {"-wal", noise(3000, 5)}, {"-shm", noise(32768, 6)}};
       writeFiles(f, files);
       return files;
     }},
    {"damaged database whose last commit is only in its WAL",
     [](const fs::path& f) {
       makeHealthyStore(f);
       std::string db, wal;
       {
         // Both files are read while the store is still open. Closing it would move the commit
         // into the database and leave nothing in the log to lose.
         auto prefs = hv::openSqlitePreferences(f);
         prefs->setInt("farm.plot.0.moisture", -1);
         db = readFile(f);  // as a crash would leave it, before the close folds the WAL in
         wal = readFile(f.string() + "-wal");
       }
       const uint32_t page = pageSize(db);
       std::string hit = noise(page, 9);
       db.replace(db.size() - page, page, hit);  // a leaf the last commit did not touch
       // Another leftover that would not belong to the restored pair; SQLite can rebuild this
       // index from the log. Removing a file that is not there is no error.
       fs::remove(f.string() + "-shm");
       FileSet files = {{"", db}, {"-wal", wal}};
       // Puts the pair captured earlier over whatever the close left behind.
       writeFiles(f, files);
       return files;
     }},
};

}  // namespace

TEST_F(PreferencesSqlite, SideFilesMoveWithTheirDatabase) {
  for (const BrokenWithSideFiles& c : kBrokenWithSideFiles) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    const FileSet kept = c.make(file);
    // Without these two checks a case with no side file, or an empty one, would pass while proving
    // nothing; readFile returns an empty string for a missing file as well.
    ASSERT_GT(kept.size(), 1u);
    ASSERT_GT(kept[1].second.size(), 0u);
    log.clear();

    auto prefs = open();
    const std::vector<fs::path> copies = corruptCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    for (const auto& [suffix, bytes] : kept) {
      SCOPED_TRACE("file " + copies[0].string() + suffix);
      // A side file has to follow the new name of its database, since SQLite finds it by adding
      // the suffix to that name.
      EXPECT_TRUE(sameBytes(readFile(copies[0].string() + suffix), bytes));
    }
    EXPECT_EQ(log.errors().size(), 1u);

    prefs->setInt("day", 2);
    prefs.reset();
    expectStored(*open(), "day", intValue(2));
    EXPECT_EQ(log.errors().size(), 1u);
  }
}

TEST_F(PreferencesSqlite, RepeatedRecoveryKeepsEveryCopy) {
  const std::string first = noise(2048, 7), second = noise(2048, 8);
  writeFile(file, first);
  // Opening is enough to trigger the recovery. It leaves a fresh database at the same path, which
  // the next writeFile overwrites with other bad bytes.
  open().reset();
  writeFile(file, second);
  open().reset();

  const std::vector<fs::path> copies = corruptCopies(file);
  // Both recoveries can fall within one second, where the timestamp alone would give the same name
  // twice. Two copies show that the second did not replace the first.
  ASSERT_EQ(copies.size(), 2u);
  for (const fs::path& copy : copies) EXPECT_TRUE(isMovedAsideName(copy.filename().string(), "prefs.db")) << copy;
  std::vector<std::string> contents = {readFile(copies[0]), readFile(copies[1])};
  // The order of the names need not be the order of the recoveries, so contents are compared as
  // sorted sets.
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(sameBytes(contents[0], expected[0]));
  EXPECT_TRUE(sameBytes(contents[1], expected[1]));
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(PreferencesSqlite, EmptyFileIsAnEmptyStore) {
  // SQLite takes a file of zero bytes for a new database, so this must not count as damage and no
  // copy may appear.
  writeFile(file, "");
  auto prefs = open();
  prefs->setFloat("zoom", 1.25f);
  prefs.reset();
  expectStored(*open(), "zoom", floatValue(1.25f));
  EXPECT_TRUE(corruptCopies(file).empty());
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

TEST_F(PreferencesSqlite, UnreadableRowsAreSkipped) {
  // A row as some other tool might have written it, with the value the store should load or
  // nullopt if the row should be skipped.
  struct Row {
    const char* key;
    const char* values;  // SQL for type, ival, fval
    std::optional<PrefValue> loaded;
  };
  // An int needs an integer that fits: 4294967296 is 2^32 and does not. A float can come from the
  // number in fval or the bits in ival, where 1069547520 is 0x3fc00000, or 1.5f. When the two
  // disagree the number wins, so 9.0 is loaded. For 0.0 beside 2147483648, or 0x80000000, the bits
  // supply the minus sign.
  const Row rows[] = {
      {"int", "0, 5, NULL", intValue(5)},
      {"int.as-text", "0, 'five', NULL", std::nullopt},
      {"int.too-big", "0, 4294967296, NULL", std::nullopt},
      {"float.real-only", "1, NULL, 2.5", floatValue(2.5f)},
      {"float.bits-only", "1, 1069547520, NULL", floatValue(1.5f)},
      {"float.edited-by-hand", "1, 1069547520, 9.0", floatValue(9.0f)},
      {"float.negative-zero", "1, 2147483648, 0.0", floatValue(-0.0f)},
      {"float.nothing", "1, NULL, NULL", std::nullopt},
      {"unknown-type", "7, 1, 1.0", std::nullopt},
  };
  // Creates the file with the store's own table, so the inserts meet the real schema.
  open().reset();
  std::string sql;
  for (const Row& r : rows)
    sql += std::string("INSERT INTO prefs(key, type, ival, fval) VALUES('") + r.key + "', " + r.values + ");";
  execSql(file, sql.c_str());

  auto prefs = open();
  for (const Row& r : rows) {
    if (r.loaded)
      expectStored(*prefs, r.key, *r.loaded);
    else
      expectAbsent(*prefs, r.key);
  }
  // Four rows are skipped, but they share one warning, and unreadable rows are no reason to move
  // the file aside.
  EXPECT_EQ(log.warnings().size(), 1u);
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
  EXPECT_TRUE(corruptCopies(file).empty());
}

TEST_F(PreferencesSqlite, UncreatableFolderFallsBackToMemory) {
  // A regular file stands where a folder is needed, so creating the folders below it fails
  // whatever the user's permissions are.
  const fs::path blocker = dir.path() / "file-as-dir";
  writeFile(blocker, "not a folder");
  file = blocker / "saves" / "prefs.db";

  auto prefs = open();
  ASSERT_NE(prefs, nullptr);
  const std::vector<std::string> errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(blocker.string()), std::string::npos) << errors[0];

  prefs->setInt("day", 6);
  prefs->setFloat("zoom", 2.0f);
  expectStored(*prefs, "day", intValue(6));
  expectStored(*prefs, "zoom", floatValue(2.0f));
  EXPECT_EQ(readFile(blocker), "not a folder");
  // The writes above went to memory without logging the same problem again.
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(PreferencesSqlite, FileLockedByAnotherProcessIsLeftAlone) {
  execSql(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL);"
                "INSERT INTO prefs VALUES('day', 0, 5, NULL);");
  // Taken before the lock, as the reference for showing that the store did not change the file.
  const std::string original = readFile(file);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  // An exclusive lock on this database keeps readers out as well, so the store cannot load the
  // save. It has to tell a busy file from a damaged one and leave it where it is.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto prefs = open();
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(corruptCopies(file).empty());
  prefs->setInt("day", 6);  // runs on in memory
  expectStored(*prefs, "day", intValue(6));

  // The lock goes before the store closes. If the store still tried to save its 6 on closing, that
  // would now succeed and show up in the comparison.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  prefs.reset();
  EXPECT_TRUE(sameBytes(readFile(file), original));
  expectStored(*open(), "day", intValue(5));
}

namespace {

// Makes every write to a regular file fail the way a full disk does.
class NoRoomForWrites {
public:
  NoRoomForWrites() {
    // Output still in the buffers would meet the limit too if it goes to a file, so it is written
    // out first.
    fflush(nullptr);
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default this signal ends the process when the limit is passed. Ignored, the write fails
    // with an error that SQLite can report.
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft one
    // again without privileges.
    none.rlim_cur = 0;
    active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  ~NoRoomForWrites() {
    // The limit comes off before the signal's old action returns; the other way round, a write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  NoRoomForWrites(const NoRoomForWrites&) = delete;
  NoRoomForWrites& operator=(const NoRoomForWrites&) = delete;

  // Tests assert this, because without the limit the writes would succeed and there would be no
  // failure to check.
  bool active() const { return active_; }

private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
  bool active_ = false;
};

}  // namespace

TEST_F(PreferencesSqlite, FailedWriteKeepsValueAndIsSavedLater) {
  auto prefs = open();
  prefs->setInt("day", 1);
  log.clear();
  {
    NoRoomForWrites full;
    ASSERT_TRUE(full.active());
    prefs->setInt("day", 2);
    prefs->setFloat("zoom", 1.5f);
  }
  const std::vector<std::string> errors = log.errors();
  // One line for each failed write, and each names its key.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("day"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("zoom"), std::string::npos) << errors[1];
  expectStored(*prefs, "day", intValue(2));
  expectStored(*prefs, "zoom", floatValue(1.5f));

  // Writing another key also saves what the failed writes left waiting.
  prefs->setInt("coins", 30);  // the disk has room again
  // Read through another connection while the store is still open, so it was the write that saved
  // "day" and not the close.
  EXPECT_EQ(storedInt(file, "day"), 2);
  EXPECT_EQ(storedInt(file, "coins"), 30);
  prefs.reset();
  prefs = open();
  expectStored(*prefs, "day", intValue(2));
  expectStored(*prefs, "zoom", floatValue(1.5f));
  expectStored(*prefs, "coins", intValue(30));
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(PreferencesSqlite, UnsavedValuesAreSavedOnClose) {
  auto prefs = open();
  prefs->setInt("day", 1);
  {
    NoRoomForWrites full;
    ASSERT_TRUE(full.active());
    prefs->setInt("day", 2);
  }
  // Nothing is written between the disk having room again and this close, so closing must save the
  // waiting value by itself.
  prefs.reset();
  expectStored(*open(), "day", intValue(2));
}

// ---- Transactions ----

TYPED_TEST(PreferencesContract, ATransactionCommitsItsWritesTogetherAndReadsSeeThem) {
  this->prefs->setInt("coins", 100);
  bool seenInside = false;
  const bool saved = this->prefs->transaction([&] {
    EXPECT_TRUE(this->prefs->setInt("coins", 40));
    EXPECT_TRUE(this->prefs->setInt("Unlocked2", 2));
    this->prefs->transaction([&] { this->prefs->setFloat("zoom", 1.5f); });  // joins the outer one
    // Collected inside the body to show that reads see the writes before they are committed, those
    // of the nested transaction's caller included.
    seenInside = this->prefs->getInt("coins") == 40 && this->prefs->getInt("Unlocked2") == 2;
  });
  EXPECT_TRUE(saved);
  EXPECT_TRUE(seenInside);
  EXPECT_EQ(this->prefs->saveError(), "");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "coins", intValue(40));
    expectStored(*this->prefs, "Unlocked2", intValue(2));
    expectStored(*this->prefs, "zoom", floatValue(1.5f));
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, ATransactionThatThrowsLeavesNothingBehind) {
  this->prefs->setInt("coins", 100);
  EXPECT_THROW(this->prefs->transaction([&] {
    this->prefs->setInt("coins", 40);
    this->prefs->setInt("Unlocked2", 2);
    // A second write to the same key within the transaction. Undoing it must lead back to 100 from
    // before the transaction, not to the 40 in between.
    this->prefs->setInt("coins", 10);
    throw std::runtime_error("mid-way");
  }),
               std::runtime_error);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "coins", intValue(100));
    expectAbsent(*this->prefs, "Unlocked2");
    this->reopen();
  }
  // The store is usable afterwards, and a write outside commits on its own again.
  EXPECT_TRUE(this->prefs->setInt("coins", 7));
  this->reopen();
  expectStored(*this->prefs, "coins", intValue(7));
}

namespace {

// Before: a returning player; after: what the first-run seeding writes.
constexpr int kSeededLevels = 25;

void seedReturningPlayer(const fs::path& file) {
  auto prefs = hv::openSqlitePreferences(file);
  prefs->setInt("TotalScore", 1234);
  // Every level starts at 0 while the seeding writes 1, so the sum of the levels shows how far a
  // change got.
  for (int level = 0; level < kSeededLevels; ++level) prefs->setInt("lvl_lockstate" + std::to_string(level), 0);
}

// Sets all 25 levels to 1 and then two back to 0, which leaves 23 locked. In between, the sum
// passes through states that belong to neither the start nor the end.
void seedAgain(hv::Preferences& p) {
  p.setInt("FirstTime", 1);
  p.setFloat("Volume", 1.0f);
  p.setInt("tractorPrice_01", 18000);
  for (int level = 0; level < kSeededLevels; ++level) p.setInt("lvl_lockstate" + std::to_string(level), 1);
  p.setInt("lvl_lockstate0", 0);
  p.setInt("lvl_lockstate15", 0);
}

// "none", "all", or what a torn change left.
std::string seedingState(const hv::Preferences& p) {
  int locked = 0;
  for (int level = 0; level < kSeededLevels; ++level) locked += p.getInt("lvl_lockstate" + std::to_string(level));
  // FirstTime is the first key that seedAgain writes, so when writes commit one by one its absence
  // means that the change never started.
  const bool none = !p.hasKey("FirstTime") && !p.hasKey("tractorPrice_01") && locked == 0;
  // The sum goes from 25 to 24 to 23 with the last two writes. Asking for 23 and a zero at level
  // 15 therefore tells a finished change from one cut off just before its end.
  const bool all = p.getInt("FirstTime") == 1 && p.getInt("tractorPrice_01") == 18000 && p.getFloat("Volume") == 1.0f &&
                   locked == kSeededLevels - 2 && p.getInt("lvl_lockstate15") == 0;
  // The seeding does not touch TotalScore, so another value means that older data was lost. The
  // text returned is neither "none" nor "all" and fails the test.
  if (p.getInt("TotalScore") != 1234) return "coins lost";
  return none ? "none" : all ? "all" : "torn: FirstTime " + std::to_string(p.getInt("FirstTime")) + ", " +
                                           std::to_string(locked) + " locked";
}

}  // namespace

TEST_F(PreferencesSqlite, AKillAtAnyWriteOfATransactionLeavesAllOrNothing) {
  seedReturningPlayer(file);
  int killedBefore = 0, killedAfter = 0;
  // The store is passed by value and closes when the lambda's call ends, so the close belongs to
  // the run as well. The second lambda judges the reopened store after each run.
  const int runs = testing_support::killAtEveryWrite(
      file, [](std::unique_ptr<hv::Preferences> p) { p->transaction([&] { seedAgain(*p); }); },
      [&](hv::Preferences& reopened, const testing_support::KillRun& run) {
        const std::string state = seedingState(reopened);
        EXPECT_TRUE(state == "none" || state == "all") << state;
        // A run that was not killed had time to finish, so an untouched file would be wrong there.
        if (!run.killed) {
          EXPECT_EQ(state, "all");
        } else {
          (state == "none" ? killedBefore : killedAfter) += 1;
        }
      });
  // Guards against a harness that stops after a few writes and hardly enters the change.
  EXPECT_GT(runs, 6);
  EXPECT_GT(killedBefore, 0);  // the kills did land inside the change
  EXPECT_GT(killedAfter, 0);   // and after its commit, before the store closed
}

TEST_F(PreferencesSqlite, WithoutATransactionAKillTearsTheChange) {
  // What the transaction prevents: each write commits alone.
  seedReturningPlayer(file);
  int torn = 0;
  testing_support::killAtEveryWrite(file, [](std::unique_ptr<hv::Preferences> p) { seedAgain(*p); },
                                    [&](hv::Preferences& reopened, const testing_support::KillRun&) {
                                      if (seedingState(reopened).starts_with("torn")) ++torn;
                                    });
  // One torn state is enough. It also proves that seedingState can see a tear, which the test
  // above depends on.
  EXPECT_GT(torn, 0);
}

// ---- Failed commits ----

TEST_F(PreferencesSqlite, AFullDiskFailsTheCommitSaysWhyAndSavesLater) {
  testing_support::FaultyVfs vfs;  // before the store opens: a connection keeps its VFS
  auto prefs = open();
  prefs->setInt("day", 1);
  log.clear();
  // The argument is how many bytes may still be written; 0 fails the next write, and -1 lifts the
  // limit.
  vfs.failWritesAfter(0);
  EXPECT_FALSE(prefs->setInt("day", 2));
  // Both keys belong to one commit, so its failure gives one log line that names them together.
  EXPECT_FALSE(prefs->transaction([&] {
    prefs->setInt("TotalScore", 500);
    prefs->setInt("Unlocked1", 1);
  }));
  EXPECT_NE(prefs->saveError().find("full"), std::string::npos) << prefs->saveError();
  const std::vector<std::string> errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string& line : errors) {
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find("full"), std::string::npos) << line;
  }
  EXPECT_NE(errors[0].find("'day'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("'TotalScore' and 'Unlocked1'"), std::string::npos) << errors[1];
  expectStored(*prefs, "day", intValue(2));
  expectStored(*prefs, "TotalScore", intValue(500));
  EXPECT_FALSE(prefs->flush());  // still full: tried again without another line
  EXPECT_EQ(log.errors().size(), 2u);
  // The file still has the old 1 while the store answers 2.
  EXPECT_EQ(storedInt(file, "day"), 1);

  vfs.failWritesAfter(-1);  // room again
  EXPECT_TRUE(prefs->flush());
  EXPECT_EQ(prefs->saveError(), "");
  EXPECT_EQ(storedInt(file, "day"), 2);
  EXPECT_EQ(storedInt(file, "TotalScore"), 500);
  EXPECT_EQ(storedInt(file, "Unlocked1"), 1);
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(PreferencesSqlite, TheNextFrameSavesWhatAFailedCommitKept) {
  testing_support::FaultyVfs vfs;
  // The world takes over the store, so from here on it is reached through world.prefs().
  hv::World world(open());
  vfs.failWritesAfter(0);
  EXPECT_FALSE(world.prefs().setInt("TotalScore", 900));
  // A step tries the save again. The disk is still full, so the row must be missing, and the error
  // count at the end shows that the retry logged nothing.
  world.step(1.0f / 60.0f);
  EXPECT_EQ(storedInt(file, "TotalScore"), std::nullopt);  // still full
  vfs.failWritesAfter(-1);
  world.step(1.0f / 60.0f);
  EXPECT_EQ(storedInt(file, "TotalScore"), 900);
  EXPECT_EQ(world.prefs().saveError(), "");
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(PreferencesSqlite, AWriteOfTheSameValueStillAnswersWhetherItIsSaved) {
  testing_support::FaultyVfs vfs;
  auto prefs = open();
  vfs.failWritesAfter(0);
  // After this the store already holds 2 in memory. The same write again could look finished, so
  // its answer must depend on whether the value was saved.
  EXPECT_FALSE(prefs->setInt("day", 2));
  EXPECT_FALSE(prefs->setInt("day", 2));  // not saved yet, so not "done"
  vfs.failWritesAfter(-1);
  EXPECT_FALSE(prefs->setInt("day", 2));  // costs no write, and the earlier one is still waiting
  EXPECT_TRUE(prefs->flush());
  EXPECT_TRUE(prefs->setInt("day", 2));
  EXPECT_EQ(storedInt(file, "day"), 2);
}

TEST_F(PreferencesSqlite, ADiskFillingUpMidTransactionKeepsTheFileAllOrNothing) {
  // The budgets lie below, at and just above multiples of 4096, so the space runs out at different
  // points of the commit.
  for (int64_t budget : {0, 100, 1000, 4096, 4200, 8192, 9000, 16384, 20000}) {
    SCOPED_TRACE("room for " + std::to_string(budget) + " bytes");
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    // Done before the faulty VFS exists, so the starting state is written in full.
    seedReturningPlayer(file);
    {
      testing_support::FaultyVfs vfs;
      auto prefs = open();
      vfs.failWritesAfter(budget);
      const bool saved = prefs->transaction([&] { seedAgain(*prefs); });
      EXPECT_EQ(seedingState(*prefs), "all");  // memory holds the change either way
      // The answer and the error text have to agree: an empty text exactly when the change was
      // saved.
      EXPECT_EQ(saved, prefs->saveError().empty());
      prefs.reset();  // its last try is one transaction too, on the same full disk
    }
    // The faulty VFS is gone by now, so this reads the file as a later start would find it.
    const std::string state = seedingState(*open());
    EXPECT_TRUE(state == "none" || state == "all") << state;
  }
}

TEST_F(PreferencesSqlite, AFullDiskAtStartSaysOnceThatProgressCannotBeSaved) {
  testing_support::FaultyVfs vfs;
  // Set before the store opens, so not even the empty database can be created.
  vfs.failWritesAfter(0);
  auto prefs = open();
  const std::vector<std::string> errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be saved"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("disk is full"), std::string::npos) << errors[0];
  EXPECT_FALSE(prefs->setInt("day", 3));
  EXPECT_FALSE(prefs->transaction([&] { prefs->setInt("coins", 3); }));
  EXPECT_NE(prefs->saveError().find("disk is full"), std::string::npos) << prefs->saveError();
  expectStored(*prefs, "day", intValue(3));
  prefs.reset();
  // Two failed changes and the close added no line: the problem was reported once, at the start.
  EXPECT_EQ(log.errors().size(), 1u);
}

namespace {

// Points the index entries of one leaf page at rows that do not exist: the
// file still passes quick_check, but a write of any of those keys fails.
// Returns the keys it damaged.
std::vector<std::string> damageIndexRowids(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  // Stays 0 if the page cannot be found, for instance when SQLite was built without dbstat. The
  // result is then empty, and the caller's check on the number of keys fails.
  int page = 0;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT max(pageno) FROM dbstat WHERE name = 'sqlite_autoindex_prefs_1' AND pagetype = 'leaf'",
                         -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    page = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  // Closed before the bytes are edited, so no connection has the file open while it is rewritten.
  sqlite3_close(db);
  std::vector<std::string> damaged;
  if (page == 0) return damaged;

  std::string bytes = readFile(file);
  const uint32_t size = pageSize(bytes);
  // Page numbers start at 1: with pages of 4096 bytes, page 3 begins at offset 8192.
  auto* p = reinterpret_cast<uint8_t*>(bytes.data()) + static_cast<size_t>(page - 1) * size;
  // Reads one of SQLite's variable-length integers and moves `at` past it. Each byte gives seven
  // bits, high ones first, and its top bit says that more follow; a ninth byte gives all eight.
  // 0x81 0x00 gives 1, then 1 << 7 | 0 = 128.
  auto varint = [](const uint8_t*& at) {
    uint64_t v = 0;
    for (int n = 0; n < 9; ++n) {
      uint8_t c = *at++;
      if (n == 8) return (v << 8) | c;
      v = (v << 7) | (c & 0x7f);
      if (c < 0x80) break;
    }
    return v;
  };
  // Bytes 3 and 4 of the page header hold the number of cells. A leaf's header is 8 bytes long, so
  // the two-byte cell offsets start at 8 and count from the start of the page.
  const int cells = (p[3] << 8) | p[4];
  for (int c = 0; c < cells; ++c) {
    const uint8_t* at = p + ((p[8 + 2 * c] << 8) | p[9 + 2 * c]);
    varint(at);  // payload size
    const uint8_t* header = at;
    const uint64_t headerSize = varint(at);
    // A record lists its column types before the values. Text of n bytes has the type 13 + 2n, so
    // the 20 characters of "farm.plot.7.moisture" give 53, and (53 - 13) / 2 leads back to 20.
    const uint64_t keyType = varint(at);
    const uint64_t rowidType = varint(at);
    // Takes entries with exactly two columns, a text key and a rowid of type 2, a 16-bit integer.
    // Small rowids take less space and are skipped, because the new number must fit the same two
    // bytes without moving anything.
    if (at != header + headerSize || keyType < 13 || keyType % 2 == 0 || rowidType != 2) continue;
    const uint8_t* key = header + headerSize;
    auto* rowid = const_cast<uint8_t*>(key + (keyType - 13) / 2);
    // Far above the 400 rows of the store, so no row has this number, and still within a signed
    // 16-bit integer. 30000 is written high byte first as 0x75 0x30.
    const int bogus = 30000 + c;
    rowid[0] = static_cast<uint8_t>(bogus >> 8);
    rowid[1] = static_cast<uint8_t>(bogus & 0xff);
    damaged.emplace_back(reinterpret_cast<const char*>(key), (keyType - 13) / 2);
  }
  writeFile(file, bytes);
  return damaged;
}

}  // namespace

TEST_F(PreferencesSqlite, AFileThatTakesNoWritesIsMovedAsideWithoutLosingAValue) {
  makeHealthyStore(file);
  const std::vector<std::string> keys = damageIndexRowids(file);
  // Two keys are needed: one to write to and one to show that an untouched damaged key keeps its
  // value.
  ASSERT_GT(keys.size(), 1u);
  const std::string damaged = readFile(file);
  auto prefs = open();
  ASSERT_EQ(prefs->keys().size(), 400u);  // it opens and checks out
  EXPECT_EQ(log.errors(), std::vector<std::string>{});

  // Answers true although the old file refuses the write, because the store moves that file aside
  // and saves its values in a new one.
  EXPECT_TRUE(prefs->setInt(keys[0], -5));
  const std::vector<std::string> errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  const std::vector<fs::path> copies = corruptCopies(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(sameBytes(readFile(copies[0]), damaged));
  EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
  EXPECT_TRUE(prefs->setInt("day", 8));
  prefs.reset();

  prefs = open();
  // The 400 original keys plus "day"; keys[0] was already among them.
  EXPECT_EQ(prefs->keys().size(), 401u);
  expectStored(*prefs, keys[0], intValue(-5));
  // Cutting off "farm.plot." leaves text such as "123.moisture". stoi stops at the dot, giving the
  // number that makeHealthyStore stored under that key.
  expectStored(*prefs, keys[1], intValue(std::stoi(keys[1].substr(std::string("farm.plot.").size()))));
  expectStored(*prefs, "day", intValue(8));
  EXPECT_EQ(log.errors().size(), 1u);
}

// ---- Good saves that cannot be written here ----

namespace {

// Runs `body` in a child process as an unprivileged user (root ignores
// permissions) and with a deadline (an open that blocks must not hang the
// suite); returns what the child reported as wrong, or how it died.
std::string inChild(const fs::path& dir, const std::function<std::string()>& body) {
  constexpr unsigned kDeadlineSeconds = 30;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  // Otherwise the child would inherit buffered output and might print it again.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // The alarm's default action ends the child, which the parent reports as a death by signal.
    alarm(kDeadlineSeconds);
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The folder is handed over first, so its owner permissions apply to the new user. The group
      // changes before the user because giving up root also gives up the right to change it.
      if (chown(dir.c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    }
    // A test failure recorded in the child would be lost with it, so the body returns its findings
    // as text.
    const std::string wrong = body();
    // The :: picks the system call over the write helper declared at the top of this namespace.
    if (::write(pipeFds[1], wrong.data(), wrong.size()) < 0) _exit(4);
    // Skips the destructors and exit handlers of the copied process, which would act on things
    // that the parent still uses.
    _exit(0);
  }
  // The read below ends when the last write end is closed, and the parent's own copy counts as
  // one.
  close(pipeFds[1]);
  std::string out;
  char buf[512];
  // Reads before waiting. A child with more to say than the pipe can hold would block, and a
  // parent already waiting for it would not empty the pipe.
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status)) + " " + out;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed to start: " + std::to_string(status);
  return out;
}

// What is wrong with a store opened on a good save holding "day" 5 that cannot
// be written: it must read the save, say once why it cannot save, and keep
// writes in memory.
std::string checkReadOnlyStore(const fs::path& file, const std::string& expectedWhy) {
  hv::LogCapture log;
  auto prefs = hv::openSqlitePreferences(file);
  std::string wrong;
  // Collects findings as text and does not use EXPECT, so the same checks work in a child process
  // and in the test itself.
  auto require = [&](bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  };
  require(prefs->getInt("day") == 5, "the save was not read");
  const std::vector<std::string> errors = log.errors();
  require(errors.size() == 1, std::to_string(errors.size()) + " error lines");
  for (const std::string& line : errors) {
    require(line.find("cannot be saved") != std::string::npos, "the line does not say saving is impossible: " + line);
    require(line.find(expectedWhy) != std::string::npos, "the line does not say '" + expectedWhy + "': " + line);
  }
  require(!prefs->setInt("day", 6), "a write that cannot be saved answered true");
  require(prefs->getInt("day") == 6, "the write was not kept in memory");
  require(prefs->saveError().find(expectedWhy) != std::string::npos, "saveError() is '" + prefs->saveError() + "'");
  // A further try and the close must both stay silent; the count below is still the one line from
  // opening.
  prefs->flush();
  prefs.reset();
  require(log.errors().size() == 1, "more lines after writing: " + std::to_string(log.errors().size()));
  require(corruptCopies(file).empty(), "the good file was moved aside");
  return wrong;
}

void makeGoodSave(const fs::path& file) { hv::openSqlitePreferences(file)->setInt("day", 5); }

}  // namespace

TEST_F(PreferencesSqlite, AGoodSaveInAReadOnlyFolderIsRead) {
  makeGoodSave(file);
  const std::string original = readFile(file);
  // Takes away the write bit for everyone, the owner too, since the child may have become the
  // folder's owner. The execute bit stays because files in the folder cannot be reached without
  // it.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(inChild(dir.path(), [&] { return checkReadOnlyStore(file, "read-only"); }), "");
  // Removing entries needs write permission on the folder, so it is given back before the fixture
  // goes away.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_TRUE(sameBytes(readFile(file), original));
}

TEST_F(PreferencesSqlite, AFreshStartInAReadOnlyFolderSaysSavingIsImpossible) {
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  EXPECT_EQ(inChild(dir.path(),
                    [&] {
                      hv::LogCapture childLog;
                      auto prefs = hv::openSqlitePreferences(file);
                      std::string wrong;
                      const std::vector<std::string> errors = childLog.errors();
                      if (errors.size() != 1 || errors[0].find("cannot be saved") == std::string::npos ||
                          errors[0].find("is read-only") == std::string::npos)
                        wrong += std::to_string(errors.size()) + " lines: " + (errors.empty() ? "" : errors[0]);
                      // A refused save must not lose the value for the running game: the answer is
                      // false, yet the read gives 1.
                      if (prefs->setInt("day", 1) || prefs->getInt("day") != 1) wrong += "; the write was not kept or answered true";
                      return wrong;
                    }),
            "");
  fs::permissions(dir.path(), fs::perms::owner_all);
  // The store must not leave a half-made database behind where it could not save.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesSqlite, AGoodSaveThatIsItselfReadOnlyIsRead) {
  makeGoodSave(file);
  // The folder stays writable, so here it is the file's own permissions that prevent saving.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(inChild(dir.path(), [&] { return checkReadOnlyStore(file, "read-only"); }), "");
}

TEST_F(PreferencesSqlite, SomethingOtherThanAFileWhereASideFileGoesKeepsTheSave) {
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(side);
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    makeGoodSave(file);
    const std::string original = readFile(file);
    const fs::path blocker = file.string() + side;
    // A folder takes the side file's name, which blocks it even for root, so this case needs no
    // child process.
    fs::create_directory(blocker);
    const std::string wrong = checkReadOnlyStore(file, blocker.string() + " is a folder");
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(sameBytes(readFile(file), original));
    // The store must not clear the way by removing what it did not create.
    EXPECT_TRUE(fs::is_directory(blocker));
  }
}

TEST_F(PreferencesSqlite, AFolderWhereASideFileGoesAtAFreshStartSaysSavingIsImpossible) {
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(side);
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    // No database exists yet, so unlike the previous test there is nothing to read and the store
    // starts empty.
    fs::create_directory(file.string() + side);
    log.clear();
    auto prefs = open();
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be saved"), std::string::npos) << errors[0];
    // The line has to name the blocking path itself, suffix included, since the path of the save
    // alone would not tell the user what to remove.
    EXPECT_NE(errors[0].find(file.string() + side + " is a folder"), std::string::npos) << errors[0];
    EXPECT_FALSE(prefs->setInt("day", 1));
    expectStored(*prefs, "day", intValue(1));
    prefs.reset();
    EXPECT_EQ(log.errors().size(), 1u);
  }
}

TEST_F(PreferencesSqlite, SomethingOtherThanAFileInPlaceOfTheSaveIsMovedAsideWithoutOpeningIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    // The wording expected in the error line for this kind of entry.
    const char* kind;
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "a FIFO"},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    file = caseDir.path() / "prefs.db";
    c.make(file);
    // In a child with a deadline: opening a FIFO to read waits for a writer that never comes.
    const std::string wrong = inChild(caseDir.path(), [&] {
      hv::LogCapture childLog;
      auto prefs = hv::openSqlitePreferences(file);
      std::string out;
      if (!prefs->keys().empty()) out += "not empty; ";
      // The path is free again once the entry has been moved, so this write must reach a real
      // file; the parent reads it back at the end.
      if (!prefs->setInt("day", 2)) out += "a fresh store could not save; ";
      const std::vector<std::string> errors = childLog.errors();
      if (errors.size() != 1 || errors[0].find(c.kind) == std::string::npos)
        out += std::to_string(errors.size()) + " error lines: " + (errors.empty() ? "" : errors[0]);
      return out;
    });
    EXPECT_EQ(wrong, "");
    const std::vector<fs::path> copies = corruptCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    // Asks for the type without opening the copy, which for a FIFO could block. The std::string
    // makes this a comparison of text, not of pointers.
    EXPECT_EQ(fs::status(copies[0]).type(), c.name == std::string("FIFO") ? fs::file_type::fifo : fs::file_type::directory);
    expectStored(*open(), "day", intValue(2));
  }
}
