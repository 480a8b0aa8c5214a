#pragma once
// The SQLite file behind a preference store: opening it (for writing, or only
// to read), writing a set of keys in one transaction, and moving a file aside.
// Shared by the store's sources; not part of the engine's surface.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/pref_table.h"

namespace hv::prefs_detail {

namespace fs = std::filesystem;

// Side files SQLite may pair with the database; they must travel with it.
inline constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// An open database with the values it held, or the first thing that went wrong.
struct Connection {
  DbPtr db;  // declared before the statement so the statement is finalized first
  StmtPtr upsert;  // none when opened only to read
  PrefTable values;
  int code = SQLITE_OK;
  int systemError = 0;  // errno, when a system call failed
  std::string error;

  bool ok() const { return code == SQLITE_OK; }
  void fail(int rc, std::string what) {
    code = rc;
    error = std::move(what);
  }
  void failFromDb(int rc);
};

// Writing creates the file and its table when missing, and fails with
// SQLITE_READONLY when SQLite could open the file only to read. Reading never
// creates or changes anything, and falls back to reading the main file alone
// where SQLite cannot make the files it reads through (a read-only folder);
// ReadingMainFileOnly reads it alone at once (its side files are unusable).
enum class OpenFor { Writing, Reading, ReadingMainFileOnly };
Connection connect(const fs::path& file, OpenFor purpose);

// Writes `keys` with their values in `table` as one transaction; on failure
// sets `code` and `cause` and leaves the file as it was.
bool writeKeys(sqlite3* db, sqlite3_stmt* upsert, const PrefTable& table, const std::vector<std::string>& keys,
               int& code, std::string& cause);

// SQLite's message, with the system's reason when it gave one ("disk I/O
// error (Is a directory)").
std::string causeOf(sqlite3* db, int rc);

// Failures that say the file itself is bad. Anything else (a lock held by another
// process, no memory, an I/O error, no permission) leaves the file alone.
bool fileIsBad(int code);

// What `p` is when it exists and is not a regular file ("a folder", "a FIFO"),
// else empty. Never opens it.
std::string nonFileKind(const fs::path& p);

// False for a file that is plainly not a database. Never blocks.
bool startsLikeDatabase(const fs::path& file);

bool pathTaken(const fs::path& p);
fs::path withSuffix(const fs::path& p, std::string_view suffix);

// Renames the file and its side files to a name nothing else uses. On failure
// returns nothing and says why; the caller must then not reuse the original path.
std::optional<fs::path> moveAside(const fs::path& file, std::string& why);

}  // namespace hv::prefs_detail
