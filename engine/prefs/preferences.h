#pragma once
// The persistent store of saved progress: int and float values by exact,
// case-sensitive key. Reads come from memory; an absent key reads 0.
#include <filesystem>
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
  // Writing the value already stored costs a lookup and nothing else.
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setFloat(std::string_view key, float value) = 0;
  virtual std::vector<std::string> keys() const = 0;
};

// For tests and for runs that must not touch the disk.
std::unique_ptr<Preferences> makeMemoryPreferences();

// SQLite in WAL mode; each changing write commits at once. A file that cannot be
// opened or is corrupt is moved aside (never deleted), one error line is logged,
// and the store starts empty.
std::unique_ptr<Preferences> openSqlitePreferences(const std::filesystem::path& file);

}  // namespace hv
