/*
 * Implements the in-memory table behind the stores and the undo record that rolls it back. A store
 * calls remember before each write in a transaction, then either clear to keep the writes or
 * restore to undo them.
 */
#include "engine/prefs/pref_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace hv::prefs_detail {

bool sameValue(const PrefValue& a, const PrefValue& b) {
  if (a.type != b.type) return false;
  // Compares float bits, so 0.0 and -0.0 differ while a NaN matches an identical NaN.
  return a.type == PrefType::Int ? a.i == b.i : std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

const PrefValue* PrefTable::lookup(std::string_view key) const {
  // The pointer outlives stores to other keys, but not the erasing of this one.
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void PrefTable::store(std::string_view key, const PrefValue& value) {
  if (auto it = values_.find(key); it != values_.end()) {
    it->second = value;
    return;
  }
  values_.emplace(std::string(key), value);
}

void PrefTable::erase(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

std::vector<std::string> PrefTable::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(key);
  std::sort(out.begin(), out.end());
  return out;
}

int PrefTable::getInt(std::string_view key) const {
  const PrefValue* v = lookup(key);
  return v && v->type == PrefType::Int ? v->i : 0;
}

float PrefTable::getFloat(std::string_view key) const {
  const PrefValue* v = lookup(key);
  return v && v->type == PrefType::Float ? v->f : 0.0f;
}

std::optional<PrefValue> PrefTable::find(std::string_view key) const {
  const PrefValue* v = lookup(key);
  return v ? std::optional<PrefValue>(*v) : std::nullopt;
}

void PrefUndo::remember(const PrefTable& table, std::string_view key) {
  // Later writes are ignored: a key going from 1 to 2 to 3 is restored to 1.
  if (seen_.contains(key)) return;
  seen_.emplace(key);
  before_.emplace_back(std::string(key), table.find(key));
}

void PrefUndo::restore(PrefTable& table) {
  for (auto it = before_.rbegin(); it != before_.rend(); ++it) {
    // An empty optional means the key was absent, so it is erased rather than left reading 0.
    if (it->second)
      table.store(it->first, *it->second);
    else
      table.erase(it->first);
  }
  clear();
}

void PrefUndo::clear() {
  before_.clear();
  seen_.clear();
}

}  // namespace hv::prefs_detail
