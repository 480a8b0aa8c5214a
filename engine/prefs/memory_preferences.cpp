#include "engine/prefs/preferences.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

namespace hv {

namespace {

// Transparent, so a lookup by string_view never builds a std::string.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

class MemoryPreferences final : public Preferences {
public:
  int getInt(std::string_view key) const override {
    const PrefValue* v = lookup(key);
    return v && v->type == PrefType::Int ? v->i : 0;
  }

  float getFloat(std::string_view key) const override {
    const PrefValue* v = lookup(key);
    return v && v->type == PrefType::Float ? v->f : 0.0f;
  }

  bool hasKey(std::string_view key) const override { return lookup(key) != nullptr; }

  std::optional<PrefValue> find(std::string_view key) const override {
    const PrefValue* v = lookup(key);
    return v ? std::optional<PrefValue>(*v) : std::nullopt;
  }

  void setInt(std::string_view key, int value) override { store(key, PrefValue{PrefType::Int, value, 0.0f}); }
  void setFloat(std::string_view key, float value) override { store(key, PrefValue{PrefType::Float, 0, value}); }

  std::vector<std::string> keys() const override {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    std::sort(out.begin(), out.end());
    return out;
  }

private:
  const PrefValue* lookup(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  void store(std::string_view key, const PrefValue& value) {
    if (auto it = values_.find(key); it != values_.end()) {
      it->second = value;
      return;
    }
    values_.emplace(std::string(key), value);
  }

  std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> values_;
};

}  // namespace

std::unique_ptr<Preferences> makeMemoryPreferences() { return std::make_unique<MemoryPreferences>(); }

}  // namespace hv
