/*
 * Keeps preferences in the table alone, with nested transactions counted by depth and sharing one
 * undo record.
 */
#include "engine/prefs/pref_table.h"
#include "engine/prefs/preferences.h"

namespace hv {

namespace {

using prefs_detail::PrefUndo;

class MemoryPreferences final : public prefs_detail::TablePreferences {
public:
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
    // An inner abandon just lowers the depth: if the outer changes catch the exception, the inner
    // writes stay and are committed with the rest.
    if (--depth_ == 0) undo_.restore(table_);
  }

  bool set(std::string_view key, const PrefValue& value) override {
    if (depth_ > 0) undo_.remember(table_, key);
    table_.store(key, value);
    return true;
  }

private:
  PrefUndo undo_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<Preferences> makeMemoryPreferences() { return std::make_unique<MemoryPreferences>(); }

}  // namespace hv
