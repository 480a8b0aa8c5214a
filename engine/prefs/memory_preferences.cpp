#include "engine/prefs/pref_table.h"
#include "engine/prefs/preferences.h"

namespace hv {

namespace {

using prefs_detail::PrefTable;
using prefs_detail::PrefUndo;

class MemoryPreferences final : public Preferences {
public:
  int getInt(std::string_view key) const override { return table_.getInt(key); }
  float getFloat(std::string_view key) const override { return table_.getFloat(key); }
  bool hasKey(std::string_view key) const override { return table_.lookup(key) != nullptr; }
  std::optional<PrefValue> find(std::string_view key) const override { return table_.find(key); }
  std::vector<std::string> keys() const override { return table_.keys(); }

  bool setInt(std::string_view key, int value) override { return set(key, PrefValue{PrefType::Int, value, 0.0f}); }
  bool setFloat(std::string_view key, float value) override { return set(key, PrefValue{PrefType::Float, 0, value}); }

  bool flush() override { return true; }
  std::string saveError() const override { return {}; }

protected:
  void beginChanges() override {
    if (depth_++ == 0) undo_.clear();
  }
  bool commitChanges() override {
    if (--depth_ == 0) undo_.clear();
    return true;
  }
  void abandonChanges() override {
    if (--depth_ == 0) undo_.restore(table_);
  }

private:
  bool set(std::string_view key, const PrefValue& value) {
    if (depth_ > 0) undo_.remember(table_, key);
    table_.store(key, value);
    return true;
  }

  PrefTable table_;
  PrefUndo undo_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Preferences> makeMemoryPreferences() { return std::make_unique<MemoryPreferences>(); }

}  // namespace hv
