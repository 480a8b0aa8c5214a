#include "engine/prefs/sqlite_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/log.h"

namespace hv::prefs_detail {

namespace {

// Only this process uses the file, so a lock means something is wrong; wait
// briefly rather than stall the game.
constexpr int kBusyTimeoutMs = 1000;

// Stored in the type column; part of the file format.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL)";

// For floats, ival holds the IEEE bit pattern so -0.0 and NaN survive exactly
// (SQLite keeps neither as REAL); fval is there for people reading the file.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, ival, fval) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, fval = excluded.fval";

constexpr const char* kSelectAll = "SELECT key, type, ival, fval FROM prefs";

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
int loadRows(sqlite3_stmt* select, PrefTable& into, int& rc) {
  int skipped = 0;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    std::string_view key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    std::optional<int> type;
    if (sqlite3_column_type(select, 1) == SQLITE_INTEGER) type = sqlite3_column_int(select, 1);
    if (type == kTypeInt) {
      if (auto v = intFromRow(select)) {
        into.store(key, PrefValue{PrefType::Int, *v, 0.0f});
        continue;
      }
    } else if (type == kTypeFloat) {
      if (auto v = floatFromRow(select)) {
        into.store(key, PrefValue{PrefType::Float, 0, *v});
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

// SQLite takes URI file names only as URIs: every byte outside the plain set is escaped.
std::string fileUri(const fs::path& file, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (unsigned char ch : file.string()) {
    if (std::isalnum(ch) || std::strchr("/._-~", ch)) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out + "?" + query;
}

DbPtr openHandle(Connection& c, const std::string& name, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  DbPtr db(raw);  // a failed open still hands back a handle that needs closing
  if (rc != SQLITE_OK) {
    raw ? c.fail(rc, causeOf(raw, rc)) : c.fail(rc, sqlite3_errstr(rc));
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return db;
}

// Reads every row after checking the file; nothing is written.
bool checkAndLoad(Connection& c, const fs::path& file, bool tableMayBeMissing, StmtPtr* select) {
  sqlite3* raw = c.db.get();
  int rc = SQLITE_OK;
  std::string verdict;
  if ((rc = queryText(raw, "PRAGMA quick_check", verdict)) != SQLITE_OK) return c.failFromDb(rc), false;
  if (verdict != "ok") return c.fail(SQLITE_CORRUPT, "integrity check failed: " + oneLine(verdict)), false;

  std::string found;
  if ((rc = queryText(raw, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", found)) != SQLITE_OK)
    return c.failFromDb(rc), false;
  if (found == "0") return tableMayBeMissing;
  StmtPtr all = prepare(raw, kSelectAll, rc);
  if (rc != SQLITE_OK) return c.failFromDb(rc), false;
  if (select) {
    *select = std::move(all);  // read once the file is set up for writing
    return true;
  }
  int skipped = loadRows(all.get(), c.values, rc);
  if (rc != SQLITE_OK) return c.failFromDb(rc), false;
  if (skipped > 0)
    logWarning(Module::Prefs, "ignored " + std::to_string(skipped) + " unreadable row(s) in " + file.string());
  return true;
}

void connectForReading(Connection& c, const fs::path& file, bool mainFileOnly) {
  // A WAL file is read through its -shm, which a read-only folder cannot hold;
  // the main file alone is then the last checkpointed state.
  for (const char* query : {"mode=ro", "immutable=1"}) {
    if (mainFileOnly && query == std::string_view("mode=ro")) continue;
    c = Connection{};
    c.db = openHandle(c, fileUri(file, query), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (c.db && checkAndLoad(c, file, true, nullptr)) return;
    // Only where SQLite could not make its files: reading past a lock could see a half-written state.
    const int primary = c.code & 0xff;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY) return;
  }
}

// Nothing is written until the file has proved readable, so a file that fails
// is moved aside as it was found.
void connectForWriting(Connection& c, const fs::path& file) {
  c.db = openHandle(c, file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!c.db) return;
  sqlite3* raw = c.db.get();
  // Closing a failed attempt must not fold a broken file's WAL into it, or delete it.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(raw, "main") == 1) return c.fail(SQLITE_READONLY, "the file is read-only");

  StmtPtr select;
  if (!checkAndLoad(c, file, true, &select)) return;
  const bool hasTable = select != nullptr;
  int rc = SQLITE_OK;
  // Preparing the upsert is what proves an existing table has the key we need.
  if (hasTable) {
    c.upsert = prepare(raw, kUpsert, rc, SQLITE_PREPARE_PERSISTENT);  // kept for the store's lifetime
    if (rc != SQLITE_OK) return c.failFromDb(rc);
  }

  std::string mode;
  if ((rc = queryText(raw, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return c.failFromDb(rc);
  if (mode != "wal")
    logWarning(Module::Prefs, file.string() + " stays in journal mode '" + mode + "'; writes will be slower");
  if ((rc = sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return c.failFromDb(rc);
  if (!hasTable) {
    if ((rc = sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return c.failFromDb(rc);
    c.upsert = prepare(raw, kUpsert, rc, SQLITE_PREPARE_PERSISTENT);
    if (rc != SQLITE_OK) return c.failFromDb(rc);
  } else {
    int skipped = loadRows(select.get(), c.values, rc);
    if (rc != SQLITE_OK) return c.failFromDb(rc);
    if (skipped > 0)
      logWarning(Module::Prefs, "ignored " + std::to_string(skipped) + " unreadable row(s) in " + file.string());
  }
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

bool bindRow(sqlite3_stmt* s, std::string_view key, const PrefValue& value) {
  int rc = sqlite3_bind_text(s, 1, key.data() ? key.data() : "", static_cast<int>(key.size()), SQLITE_STATIC);
  if (value.type == PrefType::Int) {
    rc |= sqlite3_bind_int(s, 2, kTypeInt);
    rc |= sqlite3_bind_int(s, 3, value.i);
    rc |= sqlite3_bind_null(s, 4);
  } else {
    rc |= sqlite3_bind_int(s, 2, kTypeFloat);
    rc |= sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(value.f));
    rc |= sqlite3_bind_double(s, 4, value.f);
  }
  return rc == SQLITE_OK;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

}  // namespace

void Connection::failFromDb(int rc) {
  fail(rc, causeOf(db.get(), rc));
  systemError = sqlite3_system_errno(db.get());
}

Connection connect(const fs::path& file, OpenFor purpose) {
  Connection c;
  if (purpose == OpenFor::Writing)
    connectForWriting(c, file);
  else
    connectForReading(c, file, purpose == OpenFor::ReadingMainFileOnly);
  if (!c.ok()) c.upsert.reset();  // before the handle it belongs to
  return c;
}

bool writeKeys(sqlite3* db, sqlite3_stmt* upsert, const PrefTable& table, const std::vector<std::string>& keys,
               int& code, std::string& cause) {
  auto failed = [&](int rc) {
    code = rc;
    cause = causeOf(db, rc);  // before the rollback replaces the message
    sqlite3_reset(upsert);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  for (const std::string& key : keys) {
    const PrefValue* value = table.lookup(key);
    if (!value) continue;  // the game never deletes a key; nothing to write
    if (!bindRow(upsert, key, *value)) return failed(SQLITE_MISUSE);
    rc = sqlite3_step(upsert);
    if (rc != SQLITE_DONE) return failed(rc);
    sqlite3_reset(upsert);
  }
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  return true;
}

std::string causeOf(sqlite3* db, int rc) {
  std::string out = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // Only these come from a system call; for the others the system's last error is stale.
  const int primary = rc & 0xff;
  const bool fromSystem =
      primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL || primary == SQLITE_READONLY;
  if (int err = db && fromSystem ? sqlite3_system_errno(db) : 0; err != 0)
    out += std::string(" (") + std::strerror(err) + ")";
  return out;
}

bool fileIsBad(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // our own statements only fail this way on a foreign schema
      return true;
    default:
      return false;
  }
}

std::string nonFileKind(const fs::path& p) {
  std::error_code ec;
  switch (fs::status(p, ec).type()) {
    case fs::file_type::none:
    case fs::file_type::not_found:
    case fs::file_type::regular:
      return {};
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "not a regular file";
  }
}

// SQLite would read stray side files next to a file that is plainly not a
// database, and may rewrite them; such a file is moved aside untouched.
bool startsLikeDatabase(const fs::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the 16-byte header string
  // Non-blocking and checked after opening: a FIFO put there meanwhile must not stall the start.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // let SQLite say why it cannot open it
  struct stat st {};
  char head[sizeof kMagic] = {};
  ssize_t got = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  // Empty is a fresh database.
  return got == 0 || (got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0);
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

}  // namespace hv::prefs_detail
