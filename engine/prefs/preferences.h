#pragma once
// The persistent store of saved progress: int and float values by exact,
// case-sensitive key. Reads come from memory; an absent key reads 0.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum class PrefType { Int, Float };

struct PrefValue {
  PrefType type = PrefType::Int;
  int i = 0;
  float f = 0.0f;
};

class Preferences {
public:
  virtual ~Preferences() = default;

  // A key stored with the other type reads 0, as an absent key does.
  virtual int getInt(std::string_view key) const = 0;
  virtual float getFloat(std::string_view key) const = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  virtual std::optional<PrefValue> find(std::string_view key) const = 0;
  virtual std::vector<std::string> keys() const = 0;

  // Whether the value reached the disk. Either way it reads back as written from
  // now on; one that did not is kept and saved at the next chance, and
  // saveError() says why. Inside a transaction a write waits for the commit and
  // answers true. Writing the value already stored costs a lookup and nothing else.
  virtual bool setInt(std::string_view key, int value) = 0;
  virtual bool setFloat(std::string_view key, float value) = 0;

  // Runs `changes` and commits every write it makes as one: whenever the process
  // dies, the file holds all of them or none. Reads inside see the new values.
  // A transaction inside another joins it (and answers true). Returns whether
  // the commit reached the disk. If `changes` throws out of the outermost
  // transaction, its writes are undone.
  bool transaction(const std::function<void()>& changes) {
    beginChanges();
    try {
      changes();
    } catch (...) {
      abandonChanges();
      throw;
    }
    return commitChanges();
  }

  // Saves what earlier commits could not; true when nothing is left waiting.
  // Cheap when nothing waits, so the frame loop calls it.
  virtual bool flush() = 0;
  // Why the last commit failed, or why this store cannot save at all; empty
  // while everything written is saved.
  virtual std::string saveError() const = 0;

protected:
  virtual void beginChanges() = 0;
  virtual bool commitChanges() = 0;
  virtual void abandonChanges() = 0;
};

// For tests and for runs that must not touch the disk.
std::unique_ptr<Preferences> makeMemoryPreferences();

// SQLite in WAL mode; each changing write outside a transaction commits at once.
// A file that is corrupt or not a regular file is moved aside (never deleted),
// one error line is logged, and the store starts empty; one that turns out not
// to take writes is moved aside and its values saved to a fresh one. A good file
// that cannot be written here (a read-only folder, a full disk, a folder where a
// side file goes) is read, one error line says why progress cannot be saved, and
// the store keeps changes in memory for the run.
std::unique_ptr<Preferences> openSqlitePreferences(const std::filesystem::path& file);

}  // namespace hv
