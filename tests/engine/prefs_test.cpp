#include "engine/prefs/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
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

namespace {

namespace fs = std::filesystem;
using hv::PrefType;
using hv::PrefValue;

class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/hv-prefs-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");  // never fall back to "/"
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

PrefValue intValue(int v) { return PrefValue{PrefType::Int, v, 0.0f}; }
PrefValue floatValue(float v) { return PrefValue{PrefType::Float, 0, v}; }
PrefValue floatBits(uint32_t bits) { return floatValue(std::bit_cast<float>(bits)); }
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

void write(hv::Preferences& p, std::string_view key, const PrefValue& v) {
  if (v.type == PrefType::Int)
    p.setInt(key, v.i);
  else
    p.setFloat(key, v.f);
}

// Checks every read path, including that the other type reads as 0.
void expectStored(const hv::Preferences& p, std::string_view key, const PrefValue& want) {
  SCOPED_TRACE("key '" + std::string(key) + "'");
  EXPECT_TRUE(p.hasKey(key));
  std::optional<PrefValue> got = p.find(key);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->type, want.type);
  if (want.type == PrefType::Int) {
    EXPECT_EQ(got->i, want.i);
    EXPECT_EQ(p.getInt(key), want.i);
    EXPECT_EQ(bitsOf(p.getFloat(key)), 0u);
  } else {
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

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares without dumping kilobytes of binary into the failure message.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                       << "; first difference at offset " << (diff.first - got.begin());
}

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
  std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The integer column of a row as the file holds it, read by a connection of its own.
std::optional<int64_t> storedInt(const fs::path& file, const char* key) {
  sqlite3* db = nullptr;
  sqlite3_stmt* s = nullptr;
  std::optional<int64_t> out;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT ival FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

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
  auto digits = [&](size_t from, size_t count) {
    return rest.size() >= from + count &&
           std::all_of(rest.begin() + from, rest.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(0, 8) || rest.size() < 15 || rest[8] != '-' || !digits(9, 6)) return false;
  return rest.size() == 15 || (rest[15] == '-' && digits(16, rest.size() - 16) && rest.size() > 16);
}

// The moved-aside databases next to `file`, without their side files.
std::vector<fs::path> corruptCopies(const fs::path& file) {
  std::vector<fs::path> out;
  const std::string prefix = file.filename().string() + ".corrupt-";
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

struct SqliteBackend {
  TempDir dir;
  std::unique_ptr<hv::Preferences> open() { return hv::openSqlitePreferences(dir.path() / "prefs.db"); }
  void reopen(std::unique_ptr<hv::Preferences>& prefs) {
    prefs.reset();
    prefs = open();
  }
};

template <class Backend>
class PreferencesContract : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(log.errors(), std::vector<std::string>{}); }
  void reopen() { backend.reopen(prefs); }

  hv::LogCapture log;
  Backend backend;
  std::unique_ptr<hv::Preferences> prefs = backend.open();
};

struct BackendNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
  }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;

}  // namespace

TYPED_TEST_SUITE(PreferencesContract, Backends, BackendNames);

TYPED_TEST(PreferencesContract, AbsentKeyReadsZero) {
  expectAbsent(*this->prefs, "coins");
  expectAbsent(*this->prefs, "");
  EXPECT_TRUE(this->prefs->keys().empty());
}

TYPED_TEST(PreferencesContract, StoresEachTypeExactlyAcrossReopen) {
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
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    for (const auto& [key, value] : cases) expectStored(*this->prefs, key, value);
    EXPECT_EQ(this->prefs->keys().size(), cases.size());
    expectAbsent(*this->prefs, "with");  // the part before the NUL is another key
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, StoredZeroIsTellableFromAbsent) {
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
  this->prefs->setInt(std::string_view{}, 5);  // the same empty key
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "live" : "reopened");
    expectStored(*this->prefs, "Volume", intValue(1));
    expectStored(*this->prefs, "volume", intValue(2));
    expectStored(*this->prefs, "VOLUME", floatValue(3.0f));
    expectStored(*this->prefs, "", intValue(5));
    for (const char* near : {"volumE", "volume ", " volume", "volum", "volumes"}) expectAbsent(*this->prefs, near);
    EXPECT_EQ(this->prefs->keys(), (std::vector<std::string>{"", "VOLUME", "Volume", "volume"}));
    this->reopen();
  }
}

TYPED_TEST(PreferencesContract, KeyViewNeedNotEndTheString) {
  const std::string buffer = "music.volume.backup";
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

struct Overwrite {
  const char* name;
  PrefValue first;
  PrefValue second;
  bool changes;  // whether the second write must reach the file
};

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
  this->reopen();
  for (const Overwrite& c : kOverwrites) {
    SCOPED_TRACE(std::string(c.name) + " (reopened)");
    expectStored(*this->prefs, std::string("k.") + c.name, c.second);
  }
}

TYPED_TEST(PreferencesContract, KeysAreSortedAndUnique) {
  const std::vector<std::string> written = {"zeta", "alpha", "Beta", "alpha", "a", "b.2", "b.10", "", "zeta"};
  for (size_t n = 0; n < written.size(); ++n) this->prefs->setInt(written[n], static_cast<int>(n));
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
  explicit CommitWatcher(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << file;
  }
  ~CommitWatcher() { sqlite3_close(db_); }
  CommitWatcher(const CommitWatcher&) = delete;
  CommitWatcher& operator=(const CommitWatcher&) = delete;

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
  explicit WriteLock(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot lock " << file;
  }
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

private:
  sqlite3* db_ = nullptr;
};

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
      const int64_t before = watcher.version();
      write(*prefs, key, c.second);
      EXPECT_NE(watcher.version(), before);
    } else {
      WriteLock lock(file);
      write(*prefs, key, c.second);
    }
    {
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
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(PreferencesSqlite, CreatesMissingFolders) {
  file = dir.path() / "saves" / "slot 1" / "prefs.db";
  open()->setInt("day", 12);
  EXPECT_TRUE(fs::is_regular_file(file));
  expectStored(*open(), "day", intValue(12));
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

TEST_F(PreferencesSqlite, WritesSurviveAKilledProcess) {
  fflush(nullptr);  // the child must not flush our buffered output a second time
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    auto prefs = open();
    prefs->setInt("day", 3);
    prefs->setFloat("day.progress", 0.25f);
    prefs->setInt("day", 4);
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

struct Corruption {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

// A store of several pages, closed cleanly so everything sits in the main file.
void makeHealthyStore(const fs::path& file) {
  auto prefs = hv::openSqlitePreferences(file);
  for (int n = 0; n < 400; ++n) prefs->setInt("farm.plot." + std::to_string(n) + ".moisture", n);
}

uint32_t pageSize(const std::string& db) {
  uint32_t size = (static_cast<uint8_t>(db[16]) << 8) | static_cast<uint8_t>(db[17]);
  return size == 1 ? 65536 : size;
}

const Corruption kCorruptions[] = {
    {"garbage", [](const fs::path& f) { writeFile(f, noise(5000, 1)); }},
    {"garbage after a SQLite header",
     [](const fs::path& f) { writeFile(f, std::string("SQLite format 3\0", 16) + noise(4080, 2)); }},
    {"damaged table pages",
     [](const fs::path& f) {
       makeHealthyStore(f);
       std::string db = readFile(f);
       const uint32_t page = pageSize(db);
       ASSERT_GE(db.size(), 4 * page);
       std::string hit = noise(2 * page, 3);
       db.replace(page, hit.size(), hit);  // pages 2 and 3: the table and its key index
       writeFile(f, db);
     }},
    {"truncated",
     [](const fs::path& f) {
       makeHealthyStore(f);
       std::string db = readFile(f);
       writeFile(f, db.substr(0, pageSize(db) * 2));
     }},
    {"table with other columns",
     [](const fs::path& f) { execSql(f, "CREATE TABLE prefs(name TEXT, amount BLOB); INSERT INTO prefs VALUES('a', x'00');"); }},
    {"table without a unique key",
     [](const fs::path& f) {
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
    const std::string original = readFile(file);
    log.clear();

    auto prefs = open();
    EXPECT_TRUE(prefs->keys().empty());
    expectAbsent(*prefs, "day");
    const std::vector<fs::path> copies = corruptCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(isMovedAsideName(copies[0].filename().string(), "prefs.db")) << copies[0];
    EXPECT_TRUE(sameBytes(readFile(copies[0]), original));
    const std::vector<std::string> errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];

    prefs->setInt("day", 9);
    prefs.reset();
    expectStored(*open(), "day", intValue(9));
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(corruptCopies(file), copies);
    EXPECT_TRUE(sameBytes(readFile(copies[0]), original));
  }
}

namespace {

// Files keyed by the suffix after the database's own name ("" is the database).
using FileSet = std::vector<std::pair<std::string, std::string>>;

void writeFiles(const fs::path& file, const FileSet& files) {
  for (const auto& [suffix, bytes] : files) writeFile(file.string() + suffix, bytes);
}

struct BrokenWithSideFiles {
  const char* name;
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
         auto prefs = hv::openSqlitePreferences(f);
         prefs->setInt("farm.plot.0.moisture", -1);
         db = readFile(f);  // as a crash would leave it, before the close folds the WAL in
         wal = readFile(f.string() + "-wal");
       }
       const uint32_t page = pageSize(db);
       std::string hit = noise(page, 9);
       db.replace(db.size() - page, page, hit);  // a leaf the last commit did not touch
       fs::remove(f.string() + "-shm");
       FileSet files = {{"", db}, {"-wal", wal}};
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
    ASSERT_GT(kept.size(), 1u);
    ASSERT_GT(kept[1].second.size(), 0u);
    log.clear();

    auto prefs = open();
    const std::vector<fs::path> copies = corruptCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    for (const auto& [suffix, bytes] : kept) {
      SCOPED_TRACE("file " + copies[0].string() + suffix);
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
  open().reset();
  writeFile(file, second);
  open().reset();

  const std::vector<fs::path> copies = corruptCopies(file);
  ASSERT_EQ(copies.size(), 2u);
  for (const fs::path& copy : copies) EXPECT_TRUE(isMovedAsideName(copy.filename().string(), "prefs.db")) << copy;
  std::vector<std::string> contents = {readFile(copies[0]), readFile(copies[1])};
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(sameBytes(contents[0], expected[0]));
  EXPECT_TRUE(sameBytes(contents[1], expected[1]));
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(PreferencesSqlite, EmptyFileIsAnEmptyStore) {
  writeFile(file, "");
  auto prefs = open();
  prefs->setFloat("zoom", 1.25f);
  prefs.reset();
  expectStored(*open(), "zoom", floatValue(1.25f));
  EXPECT_TRUE(corruptCopies(file).empty());
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

TEST_F(PreferencesSqlite, UnreadableRowsAreSkipped) {
  struct Row {
    const char* key;
    const char* values;  // SQL for type, ival, fval
    std::optional<PrefValue> loaded;
  };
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
  EXPECT_EQ(log.warnings().size(), 1u);
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
  EXPECT_TRUE(corruptCopies(file).empty());
}

TEST_F(PreferencesSqlite, UncreatableFolderFallsBackToMemory) {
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
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(PreferencesSqlite, FileLockedByAnotherProcessIsLeftAlone) {
  execSql(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL);"
                "INSERT INTO prefs VALUES('day', 0, 5, NULL);");
  const std::string original = readFile(file);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto prefs = open();
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(corruptCopies(file).empty());
  prefs->setInt("day", 6);  // runs on in memory
  expectStored(*prefs, "day", intValue(6));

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
    fflush(nullptr);
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  ~NoRoomForWrites() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  NoRoomForWrites(const NoRoomForWrites&) = delete;
  NoRoomForWrites& operator=(const NoRoomForWrites&) = delete;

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
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("day"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("zoom"), std::string::npos) << errors[1];
  expectStored(*prefs, "day", intValue(2));
  expectStored(*prefs, "zoom", floatValue(1.5f));

  prefs->setInt("coins", 30);  // the disk has room again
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
  prefs.reset();
  expectStored(*open(), "day", intValue(2));
}
