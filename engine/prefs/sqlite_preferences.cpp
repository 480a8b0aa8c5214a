#include "engine/prefs/preferences.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <system_error>

#include "engine/core/log.h"

namespace hv {

namespace {

namespace fs = std::filesystem;

// Only this process uses the file, so a lock means something is wrong; wait
// briefly rather than stall the game.
constexpr int kBusyTimeoutMs = 1000;

// Stored in the type column; part of the file format.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

// Side files SQLite may pair with the database; they must travel with it.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL)";

// For floats, ival holds the IEEE bit pattern so -0.0 and NaN survive exactly
// (SQLite keeps neither as REAL); fval is there for people reading the file.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, ival, fval) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, fval = excluded.fval";

constexpr const char* kSelectAll = "SELECT key, type, ival, fval FROM prefs";

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

bool sameValue(const PrefValue& a, const PrefValue& b) {
  if (a.type != b.type) return false;
  return a.type == PrefType::Int ? a.i == b.i : std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

// An open database with the values it held, or the first thing that went wrong.
struct Connection {
  DbPtr db;  // declared before the statement so the statement is finalized first
  StmtPtr upsert;
  std::unique_ptr<Preferences> values = makeMemoryPreferences();
  int code = SQLITE_OK;
  std::string error;

  bool ok() const { return code == SQLITE_OK; }
  void fail(int rc, std::string what) {
    code = rc;
    error = std::move(what);
  }
  void failFromDb(int rc) { fail(rc, sqlite3_errmsg(db.get())); }
};

StmtPtr prepare(sqlite3* db, const char* sql, int& rc, unsigned flags = 0) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
  return StmtPtr(raw);
}

std::optional<float> floatFromRow(sqlite3_stmt* row) {
  std::optional<float> fromBits, fromReal;
  if (sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
    sqlite3_int64 bits = sqlite3_column_int64(row, 2);
    if (bits >= 0 && bits <= std::numeric_limits<uint32_t>::max())
      fromBits = std::bit_cast<float>(static_cast<uint32_t>(bits));
  }
  if (sqlite3_column_type(row, 3) != SQLITE_NULL) fromReal = static_cast<float>(sqlite3_column_double(row, 3));
  // The bits win unless someone edited fval by hand to something else.
  if (fromBits && (!fromReal || *fromReal == *fromBits)) return fromBits;
  return fromReal;
}

std::optional<int> intFromRow(sqlite3_stmt* row) {
  if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) return std::nullopt;
  sqlite3_int64 v = sqlite3_column_int64(row, 2);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

// Returns the number of rows that could not be read; those are left out.
int loadRows(sqlite3_stmt* select, Preferences& into, int& rc) {
  int skipped = 0;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    std::string_view key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    std::optional<int> type;
    if (sqlite3_column_type(select, 1) == SQLITE_INTEGER) type = sqlite3_column_int(select, 1);
    if (type == kTypeInt) {
      if (auto v = intFromRow(select)) {
        into.setInt(key, *v);
        continue;
      }
    } else if (type == kTypeFloat) {
      if (auto v = floatFromRow(select)) {
        into.setFloat(key, *v);
        continue;
      }
    }
    ++skipped;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  return skipped;
}

// First column of the first row, or "" when there is none.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  int rc = SQLITE_OK;
  StmtPtr stmt = prepare(db, sql, rc);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  const char* text = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)) : nullptr;
  out = text ? text : "";
  return SQLITE_OK;
}

// quick_check reports one problem per line; a log line must stay one line.
std::string oneLine(std::string text) {
  constexpr size_t kLimit = 200;
  for (char& ch : text)
    if (ch == '\n') ch = ' ';
  if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
  return text;
}

// Nothing is written until the file has proved readable, so a file that fails
// is moved aside as it was found.
void openInto(Connection& c, const fs::path& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  c.db.reset(raw);  // a failed open still hands back a handle that needs closing
  if (rc != SQLITE_OK) return raw ? c.failFromDb(rc) : c.fail(rc, sqlite3_errstr(rc));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // Closing a failed attempt must not fold a broken file's WAL into it, or delete it.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  std::string verdict;
  if ((rc = queryText(raw, "PRAGMA quick_check", verdict)) != SQLITE_OK) return c.failFromDb(rc);
  if (verdict != "ok") return c.fail(SQLITE_CORRUPT, "integrity check failed: " + oneLine(verdict));

  std::string found;
  if ((rc = queryText(raw, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", found)) != SQLITE_OK)
    return c.failFromDb(rc);
  const bool hasTable = found != "0";
  // Preparing both statements is what proves an existing table has the columns and key we need.
  StmtPtr select;
  auto prepareStatements = [&] {
    c.upsert = prepare(raw, kUpsert, rc, SQLITE_PREPARE_PERSISTENT);  // kept for the store's lifetime
    if (rc == SQLITE_OK) select = prepare(raw, kSelectAll, rc);
    return rc == SQLITE_OK;
  };
  if (hasTable && !prepareStatements()) return c.failFromDb(rc);

  std::string mode;
  if ((rc = queryText(raw, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return c.failFromDb(rc);
  if (mode != "wal")
    logWarning("prefs: " + file.string() + " stays in journal mode '" + mode + "'; writes will be slower");
  if ((rc = sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return c.failFromDb(rc);
  if (!hasTable) {
    if ((rc = sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return c.failFromDb(rc);
    if (!prepareStatements()) return c.failFromDb(rc);
  }

  int skipped = loadRows(select.get(), *c.values, rc);
  if (rc != SQLITE_OK) return c.failFromDb(rc);
  if (skipped > 0)
    logWarning("prefs: ignored " + std::to_string(skipped) + " unreadable row(s) in " + file.string());
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

Connection connect(const fs::path& file) {
  Connection c;
  openInto(c, file);
  return c;
}

// Failures that say the file itself is bad. Anything else (a lock held by another
// process, no memory, an I/O error) leaves the file alone.
bool fileIsBad(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_ERROR:  // our own statements only fail this way on a foreign schema
      return true;
    default:
      return false;
  }
}

// SQLite would read stray side files next to a file that is plainly not a
// database, and may rewrite them; such a file is moved aside untouched.
bool startsLikeDatabase(const fs::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the 16-byte header string
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;  // let SQLite say why it cannot open it
  char head[sizeof kMagic] = {};
  in.read(head, sizeof head);
  const std::streamsize got = in.gcount();
  return got == 0 || (got == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0);  // empty is a fresh database
}

bool pathTaken(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

// Renames the file and its side files to a name nothing else uses. On failure
// returns nothing and says why; the caller must then not reuse the original path.
std::optional<fs::path> moveAside(const fs::path& file, std::string& why) {
  const fs::path base = withSuffix(file, ".corrupt-" + utcStamp());
  for (int n = 1; n <= 1000; ++n) {
    fs::path dest = n == 1 ? base : withSuffix(base, "-" + std::to_string(n));
    bool taken = pathTaken(dest);
    for (const char* side : kSideSuffixes) taken = taken || pathTaken(withSuffix(dest, side));
    if (taken) continue;

    std::error_code ec;
    fs::rename(file, dest, ec);
    if (ec) {
      why = "cannot rename it: " + ec.message();
      return std::nullopt;
    }
    for (const char* side : kSideSuffixes) {
      fs::path from = withSuffix(file, side);
      if (!pathTaken(from)) continue;
      fs::rename(from, withSuffix(dest, side), ec);
      if (ec) {
        why = "moved it to " + dest.string() + " but not its " + side + " file: " + ec.message();
        return std::nullopt;
      }
    }
    return dest;
  }
  why = "no free name next to it";
  return std::nullopt;
}

class SqlitePreferences final : public Preferences {
public:
  SqlitePreferences(fs::path file, Connection c)
      : file_(std::move(file)), db_(std::move(c.db)), upsert_(std::move(c.upsert)), values_(std::move(c.values)) {}

  ~SqlitePreferences() override {
    if (!unsaved_.empty()) retryUnsaved();
    if (!unsaved_.empty())
      logError("prefs: " + std::to_string(unsaved_.size()) + " value(s) never reached " + file_.string());
  }

  int getInt(std::string_view key) const override { return values_->getInt(key); }
  float getFloat(std::string_view key) const override { return values_->getFloat(key); }
  bool hasKey(std::string_view key) const override { return values_->hasKey(key); }
  std::optional<PrefValue> find(std::string_view key) const override { return values_->find(key); }
  std::vector<std::string> keys() const override { return values_->keys(); }

  void setInt(std::string_view key, int value) override { set(key, PrefValue{PrefType::Int, value, 0.0f}); }
  void setFloat(std::string_view key, float value) override { set(key, PrefValue{PrefType::Float, 0, value}); }

private:
  void set(std::string_view key, const PrefValue& value) {
    if (auto current = values_->find(key); current && sameValue(*current, value)) return;
    if (value.type == PrefType::Int)
      values_->setInt(key, value.i);
    else
      values_->setFloat(key, value.f);

    if (save(key, value)) {
      if (!unsaved_.empty()) {
        if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
        retryUnsaved();
      }
      return;
    }
    logError("prefs: could not save '" + std::string(key) + "' to " + file_.string() + ": " +
             lastError_ + "; keeping it in memory");
    unsaved_.emplace(key);
  }

  bool save(std::string_view key, const PrefValue& value) {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text(s, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
    if (value.type == PrefType::Int) {
      sqlite3_bind_int(s, 2, kTypeInt);
      sqlite3_bind_int(s, 3, value.i);
      sqlite3_bind_null(s, 4);
    } else {
      sqlite3_bind_int(s, 2, kTypeFloat);
      sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(value.f));
      sqlite3_bind_double(s, 4, value.f);
    }
    int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_.get());  // reset may replace it
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  // Values whose write failed are saved once writes work again; the failure was already logged.
  void retryUnsaved() {
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
      auto value = values_->find(*it);
      if (value && !save(*it, *value)) return;
      it = unsaved_.erase(it);
    }
  }

  fs::path file_;
  DbPtr db_;  // declared before the statement so the statement is finalized first
  StmtPtr upsert_;
  std::unique_ptr<Preferences> values_;
  std::set<std::string, std::less<>> unsaved_;
  std::string lastError_;
};

std::unique_ptr<Preferences> inMemoryInstead(const std::string& why) {
  logError("prefs: " + why + "; keeping preferences in memory for this run");
  return makeMemoryPreferences();
}

}  // namespace

std::unique_ptr<Preferences> openSqlitePreferences(const fs::path& file) {
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemoryInstead("cannot create folder " + file.parent_path().string() + ": " + ec.message());
  }

  const bool existed = pathTaken(file);
  std::string problem;
  if (existed && !startsLikeDatabase(file)) {
    problem = "not a SQLite database";
  } else {
    Connection c = connect(file);
    if (c.ok()) return std::make_unique<SqlitePreferences>(file, std::move(c));
    if (!existed || !fileIsBad(c.code)) return inMemoryInstead("cannot open " + file.string() + ": " + c.error);
    problem = c.error;
  }  // the attempt's handle is closed before the file is renamed

  std::string why;
  std::optional<fs::path> moved = moveAside(file, why);
  if (!moved) return inMemoryInstead(file.string() + " is unreadable (" + problem + ") and " + why);
  logError("prefs: " + file.string() + " is unreadable (" + problem + "); moved it to " + moved->string() +
           " and starting empty");

  Connection fresh = connect(file);
  if (!fresh.ok()) return inMemoryInstead("cannot create " + file.string() + ": " + fresh.error);
  return std::make_unique<SqlitePreferences>(file, std::move(fresh));
}

}  // namespace hv
