#pragma once
// The values a store holds in memory, the undo record of a transaction, and the
// reads every store answers from them. Shared by the stores; not part of the
// engine's surface.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/prefs/preferences.h"

namespace hv::prefs_detail {

bool sameValue(const PrefValue& a, const PrefValue& b);

class PrefTable {
public:
  const PrefValue* lookup(std::string_view key) const;
  void store(std::string_view key, const PrefValue& value);
  void erase(std::string_view key);
  std::vector<std::string> keys() const;  // sorted
  size_t size() const { return values_.size(); }

  int getInt(std::string_view key) const;
  float getFloat(std::string_view key) const;
  std::optional<PrefValue> find(std::string_view key) const;

  template <class F>
  void forEach(F&& f) const {
    for (const auto& [key, value] : values_) f(key, value);
  }

private:
  // Transparent, so a lookup by string_view never builds a std::string.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> values_;
};

// What each key held before the transaction first wrote it.
class PrefUndo {
public:
  void remember(const PrefTable& table, std::string_view key);
  void restore(PrefTable& table);
  void clear();

private:
  std::vector<std::pair<std::string, std::optional<PrefValue>>> before_;
  std::set<std::string, std::less<>> seen_;
};

// A store that reads from its table and sends both kinds of write to one `set`.
class TablePreferences : public Preferences {
public:
  int getInt(std::string_view key) const override { return table_.getInt(key); }
  float getFloat(std::string_view key) const override { return table_.getFloat(key); }
  bool hasKey(std::string_view key) const override { return table_.lookup(key) != nullptr; }
  std::optional<PrefValue> find(std::string_view key) const override { return table_.find(key); }
  std::vector<std::string> keys() const override { return table_.keys(); }

  bool setInt(std::string_view key, int value) override { return set(key, PrefValue{PrefType::Int, value, 0.0f}); }
  bool setFloat(std::string_view key, float value) override { return set(key, PrefValue{PrefType::Float, 0, value}); }

protected:
  TablePreferences() = default;
  explicit TablePreferences(PrefTable values) : table_(std::move(values)) {}
  virtual bool set(std::string_view key, const PrefValue& value) = 0;

  PrefTable table_;
};

}  // namespace hv::prefs_detail
