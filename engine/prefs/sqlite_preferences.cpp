#include <unistd.h>

#include <cerrno>

#include <set>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/prefs/pref_table.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/sqlite_file.h"

namespace hv {

namespace {

namespace fs = std::filesystem;
using namespace prefs_detail;

// "'a'", "'a' and 'b'", "'a', 'b', 'c' and 4 more".
std::string keyList(const std::vector<std::string>& keys) {
  constexpr size_t kNamed = 3;
  std::string out;
  for (size_t n = 0; n < keys.size() && n < kNamed; ++n) {
    if (n > 0) out += n + 1 == keys.size() ? " and " : ", ";
    out += "'" + keys[n] + "'";
  }
  if (keys.size() > kNamed) out += " and " + std::to_string(keys.size() - kNamed) + " more";
  return out;
}

class SqlitePreferences final : public TablePreferences {
public:
  // Saves to `file` through the connection.
  SqlitePreferences(fs::path file, Connection c)
      : TablePreferences(std::move(c.values)), file_(std::move(file)), db_(std::move(c.db)), upsert_(std::move(c.upsert)) {}

  // Cannot save at all, for the reason given (already logged); holds what could be read.
  SqlitePreferences(fs::path file, PrefTable values, std::string why)
      : TablePreferences(std::move(values)), file_(std::move(file)), error_(std::move(why)) {}

  ~SqlitePreferences() override {
    if (unsaved_.empty() || !db_) return;
    if (!saveUnsaved())
      logError(Module::Prefs, std::to_string(unsaved_.size()) + " value(s) never reached " + file_.string());
  }

  bool flush() override { return unsaved_.empty() || (db_ && saveUnsaved()); }
  std::string saveError() const override { return error_; }

protected:
  void beginChanges() override {
    if (depth_++ == 0) {
      undo_.clear();
      batch_.clear();
    }
  }

  bool commitChanges() override {
    if (--depth_ > 0) return true;
    undo_.clear();
    std::vector<std::string> changed(batch_.begin(), batch_.end());
    unsaved_.merge(batch_);
    batch_.clear();
    return changed.empty() ? flush() : commit(changed);
  }

  void abandonChanges() override {
    if (--depth_ > 0) return;
    undo_.restore(table_);
    batch_.clear();
  }

  bool set(std::string_view key, const PrefValue& value) override {
    if (const PrefValue* current = table_.lookup(key); current && sameValue(*current, value))
      return depth_ > 0 || !unsaved_.contains(key);
    if (depth_ > 0) {
      undo_.remember(table_, key);
      table_.store(key, value);
      batch_.emplace(key);
      return true;
    }
    table_.store(key, value);
    unsaved_.emplace(key);
    return commit({std::string(key)});
  }

private:
  // Writes everything unsaved, `changed` among it; says once why when it cannot.
  bool commit(const std::vector<std::string>& changed) {
    if (!db_) return false;  // why was said when the store was opened
    int code = SQLITE_OK;
    std::string cause;
    if (saveUnsaved(&code, &cause)) return true;
    if (db_ == nullptr) return false;  // the file was given up; that was logged
    error_ = cause;
    const size_t before = unsaved_.size() > changed.size() ? unsaved_.size() - changed.size() : 0;
    logError(Module::Prefs, "could not save " + keyList(changed) + " to " + file_.string() + ": " + cause +
                                (before > 0 ? " (with " + std::to_string(before) + " value(s) unsaved before)" : "") +
                                "; keeping it in memory until writes work again");
    return false;
  }

  bool saveUnsaved(int* codeOut = nullptr, std::string* causeOut = nullptr) {
    std::vector<std::string> keys(unsaved_.begin(), unsaved_.end());
    int code = SQLITE_OK;
    std::string cause;
    if (writeKeys(db_.get(), upsert_.get(), table_, keys, code, cause)) {
      unsaved_.clear();
      error_.clear();
      return true;
    }
    if (fileIsBad(code)) return replaceFile(cause);
    if (codeOut) *codeOut = code;
    if (causeOut) *causeOut = cause;
    return false;
  }

  // The file opened and checked out but will not take writes (a damaged index):
  // everything is in memory, so a fresh file loses nothing.
  bool replaceFile(const std::string& cause) {
    upsert_.reset();
    // Moved aside as it is: closing must not fold its WAL into a damaged file.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db_.reset();
    const std::string head = file_.string() + " cannot take writes (" + cause + ")";
    std::string why;
    std::optional<fs::path> moved = moveAside(file_, why);
    if (!moved) return giveUp(head + " and " + why);
    Connection fresh = connect(file_, OpenFor::Writing);
    if (!fresh.ok()) return giveUp(head + "; moved it to " + moved->string() + " but cannot create a new one: " + fresh.error);
    db_ = std::move(fresh.db);
    upsert_ = std::move(fresh.upsert);
    std::vector<std::string> all = table_.keys();
    int code = SQLITE_OK;
    std::string again;
    if (!writeKeys(db_.get(), upsert_.get(), table_, all, code, again))
      return giveUp(head + "; moved it to " + moved->string() + " but the new one fails too: " + again);
    unsaved_.clear();
    error_.clear();
    logError(Module::Prefs, head + "; moved it to " + moved->string() + " and saved all " +
                                std::to_string(all.size()) + " values to a new one");
    return true;
  }

  bool giveUp(const std::string& line) {
    upsert_.reset();
    db_.reset();
    error_ = line;
    logError(Module::Prefs, line + "; progress cannot be saved, keeping it in memory for this run");
    return false;
  }

  fs::path file_;
  DbPtr db_;  // declared before the statement so the statement is finalized first; none when saving is impossible
  StmtPtr upsert_;
  PrefUndo undo_;
  std::set<std::string, std::less<>> batch_;    // written in the open transaction
  std::set<std::string, std::less<>> unsaved_;  // in memory, not yet in the file
  std::string error_;
  int depth_ = 0;
};

// Nothing reaches the disk for this run; the values are what could be read.
std::unique_ptr<Preferences> cannotSave(const fs::path& file, PrefTable values, const std::string& why,
                                        const std::string& found = "") {
  logError(Module::Prefs, why + found + "; keeping preferences in memory for this run");
  return std::make_unique<SqlitePreferences>(file, std::move(values), why);
}

std::string folderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

// A good file that cannot be written here is still read: the player keeps what it holds.
std::unique_ptr<Preferences> readOnly(const fs::path& file, const std::string& why, OpenFor how = OpenFor::Reading) {
  Connection c = connect(file, how);
  if (!c.ok())
    return cannotSave(file, {}, "progress cannot be saved to " + file.string() + ": " + why +
                                    ", and it cannot be read either: " + c.error);
  const std::string found = " (read its " + std::to_string(c.values.size()) + " value(s))";
  return cannotSave(file, std::move(c.values), "progress cannot be saved to " + file.string() + ": " + why, found);
}

bool diskFull(const Connection& failed) { return (failed.code & 0xff) == SQLITE_FULL || failed.systemError == ENOSPC; }

// Why the file could not be opened for writing, as a player would put it.
std::string writeProblem(const fs::path& file, const Connection& failed) {
  if (::access(folderOf(file).c_str(), W_OK) != 0) return "the folder " + folderOf(file) + " is read-only";
  return diskFull(failed) ? "the disk is full (" + failed.error + ")" : failed.error;
}

}  // namespace

std::unique_ptr<Preferences> openSqlitePreferences(const fs::path& file) {
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
      return cannotSave(file, {},
                        "progress cannot be saved: cannot create folder " + file.parent_path().string() + ": " +
                            ec.message());
  }

  const bool existed = pathTaken(file);
  std::string problem;
  if (std::string kind = nonFileKind(file); !kind.empty()) {
    problem = "it is " + kind + ", not a file";
  } else if (existed && !startsLikeDatabase(file)) {
    problem = "not a SQLite database";
  } else {
    // SQLite cannot make a side file where something else stands, so no write
    // can succeed; the database itself may be perfectly good.
    for (const char* side : kSideSuffixes) {
      const fs::path sideFile = withSuffix(file, side);
      if (std::string kind = nonFileKind(sideFile); !kind.empty()) {
        const std::string why = sideFile.string() + " is " + kind + ", not the file SQLite keeps there";
        if (!existed) return cannotSave(file, {}, "progress cannot be saved to " + file.string() + ": " + why);
        return readOnly(file, why, OpenFor::ReadingMainFileOnly);
      }
    }
    Connection c = connect(file, OpenFor::Writing);
    if (c.ok()) return std::make_unique<SqlitePreferences>(file, std::move(c));
    if (!existed)
      return cannotSave(file, {}, "progress cannot be saved: cannot create " + file.string() + ": " + writeProblem(file, c));
    if (!fileIsBad(c.code)) return readOnly(file, writeProblem(file, c));
    problem = c.error;
  }  // the attempt's handle is closed before the file is renamed

  std::string why;
  std::optional<fs::path> moved = moveAside(file, why);
  if (!moved) return cannotSave(file, {}, file.string() + " is unreadable (" + problem + ") and " + why);
  logError(Module::Prefs, file.string() + " is unreadable (" + problem + "); moved it to " + moved->string() +
                              " and starting empty");

  Connection fresh = connect(file, OpenFor::Writing);
  if (!fresh.ok()) return cannotSave(file, {}, "cannot create " + file.string() + ": " + fresh.error);
  return std::make_unique<SqlitePreferences>(file, std::move(fresh));
}

}  // namespace hv
