/*
 * Checks a JSON object against a list of known keys once, on construction, and then hands out
 * typed values by key. Since the constructor throws on anything but an object, the reads can look
 * keys up without testing again. Each read builds the full path of its key for the error it may
 * throw.
 */
#include "engine/core/json_record.h"

namespace hv {

using nlohmann::json;

JsonRecordError::JsonRecordError(const std::string& path, const std::string& what)
    : std::runtime_error(path.empty() ? what : path + ": " + what), path_(path) {}

// Keeps a reference to `j`, not a copy, so the JSON must outlive the record; `known` is used only
// during construction.
JsonRecord::JsonRecord(const json& j, std::string where, std::span<const std::string_view> known,
                       JsonRecordWording wording)
    : j_(j), where_(std::move(where)) {
  if (!j.is_object()) {
    // The wording functions return the error and the throw happens here, so a custom wording
    // changes the text but cannot let the fault pass.
    if (wording.notObject) throw wording.notObject(where_);
    throw JsonRecordError(where_.empty() ? "the file" : where_, "expected an object");
  }
  for (const auto& [key, value] : j.items()) {
    bool ok = false;
    for (std::string_view k : known) ok = ok || key == k;
    if (ok) continue;
    if (wording.unknownKey) throw wording.unknownKey(where_, key);
    throw JsonRecordError(path(key), "unknown key");
  }
}

std::string JsonRecord::join(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

// The pointer leads into the caller's JSON and is valid only as long as that value stays in place.
const json* JsonRecord::get(std::string_view key) const {
  auto it = j_.find(key);
  return it == j_.end() ? nullptr : &*it;
}

void JsonRecord::read(std::string_view key, bool& out) const {
  if (const json* v = get(key)) {
    if (!v->is_boolean()) throw JsonRecordError(path(key), "expected true or false");
    out = v->get<bool>();
  }
}

void JsonRecord::read(std::string_view key, std::string& out) const {
  if (const json* v = get(key)) {
    if (!v->is_string()) throw JsonRecordError(path(key), "expected a string");
    out = v->get<std::string>();
  }
}

void JsonRecord::read(std::string_view key, glm::vec2& out) const {
  if (const json* v = get(key)) {
    // The size is tested before the elements are touched; an array of one or three numbers is
    // refused, not padded or cut.
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
      throw JsonRecordError(path(key), "expected [width, height]");
    out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
  }
}

// The part of enumValue that does not depend on the enum type. With names A and B, "B" gives
// member 1, and the integer 7 gives member -1 with number 7, which enumValue then checks. Names
// must match exactly, and 2.0 is refused because it is not an integer.
JsonRecord::EnumPick JsonRecord::pickEnum(const json& j, const std::string& where, const char* typeName,
                                          const std::vector<std::string_view>& names) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    for (size_t i = 0; i < names.size(); ++i)
      if (s == names[i]) return {static_cast<int>(i), 0};
    throw JsonRecordError(where, "'" + s + "' is not a " + typeName + " (" + nameList(names) + ")");
  }
  if (j.is_number_integer()) return {-1, j.get<long long>()};
  throw JsonRecordError(where, "expected a " + std::string(typeName) + " name or number");
}

std::string JsonRecord::nameList(const std::vector<std::string_view>& names) {
  std::string out;
  // `out` is empty only before the first name, so the separator goes between names: "A, B".
  for (std::string_view n : names) (out += out.empty() ? "" : ", ") += n;
  return out;
}

}  // namespace hv
