#pragma once
// A strict JSON record: an object whose keys must all be known, read with a path
// for every error ("sequence[2].banner.Enable: expected true or false"). Every key
// is optional; a read leaves its output alone when the key is absent.
//
//   JsonRecord r(j, "banner", {"Enable", "BannerSize"});
//   r.read("Enable", enable);
//   if (const nlohmann::json* v = r.get("BannerSize")) ...
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace hv {

// The one error a record read throws: "path: what" (just "what" without a path).
struct JsonRecordError : std::runtime_error {
  JsonRecordError(const std::string& path, const std::string& what);
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// How a reader words the two faults of the record itself, where its own messages
// predate this class. `where` is the record's path as given.
struct JsonRecordWording {
  JsonRecordError (*notObject)(const std::string& where) = nullptr;  // default "<where>: expected an object"
  JsonRecordError (*unknownKey)(const std::string& where, const std::string& key) = nullptr;  // "<where.key>: unknown key"
};

template <class E>
struct JsonEnumMember {
  const char* name;
  E value;
};

class JsonRecord {
public:
  JsonRecord(const nlohmann::json& j, std::string where, std::span<const std::string_view> known,
             JsonRecordWording wording = {});
  JsonRecord(const nlohmann::json& j, std::string where, std::initializer_list<std::string_view> known,
             JsonRecordWording wording = {})
      : JsonRecord(j, std::move(where), std::span<const std::string_view>(known.begin(), known.size()), wording) {}

  // The value under `key`, null when absent.
  const nlohmann::json* get(std::string_view key) const;
  // "where.key", or "key" at the top.
  std::string path(std::string_view key) const { return join(where_, key); }
  static std::string join(const std::string& where, std::string_view key);

  void read(std::string_view key, bool& out) const;
  void read(std::string_view key, std::string& out) const;
  void read(std::string_view key, glm::vec2& out) const;  // [width, height]

  // An enum by member name or integer value; `anyInteger` takes any 32-bit
  // integer, member or not (the others take members only).
  template <class E>
  void readEnum(std::string_view key, E& out, const char* typeName, std::initializer_list<JsonEnumMember<E>> members,
                bool anyInteger = false) const {
    if (const nlohmann::json* v = get(key)) out = enumValue(*v, path(key), typeName, members, anyInteger);
  }
  // An array of enums; each element takes any 32-bit integer.
  template <class E>
  void readEnumList(std::string_view key, std::vector<E>& out, const char* typeName,
                    std::initializer_list<JsonEnumMember<E>> members) const {
    const nlohmann::json* v = get(key);
    if (!v) return;
    if (!v->is_array()) throw JsonRecordError(path(key), "expected an array");
    out.clear();
    for (size_t i = 0; i < v->size(); ++i)
      out.push_back(enumValue((*v)[i], path(key) + "[" + std::to_string(i) + "]", typeName, members, true));
  }

  template <class E>
  static E enumValue(const nlohmann::json& j, const std::string& where, const char* typeName,
                     std::initializer_list<JsonEnumMember<E>> members, bool anyInteger) {
    std::vector<std::string_view> names;
    for (const auto& m : members) names.push_back(m.name);
    // Read as 64 bits first so a huge number is refused, not wrapped.
    const EnumPick pick = pickEnum(j, where, typeName, names);
    if (pick.member >= 0) return (members.begin() + pick.member)->value;
    if (anyInteger && pick.number >= INT32_MIN && pick.number <= INT32_MAX)
      return static_cast<E>(static_cast<int>(pick.number));
    for (const auto& m : members)
      if (pick.number == static_cast<int>(m.value)) return m.value;
    throw JsonRecordError(where, std::to_string(pick.number) + " is not a " + typeName + " (" + nameList(names) + ")");
  }

private:
  struct EnumPick {
    int member = -1;          // the member named, or
    long long number = 0;     // the integer given
  };
  // Throws for a name that is no member and for anything but a string or integer.
  static EnumPick pickEnum(const nlohmann::json& j, const std::string& where, const char* typeName,
                           const std::vector<std::string_view>& names);
  static std::string nameList(const std::vector<std::string_view>& names);

  const nlohmann::json& j_;
  std::string where_;
};

}  // namespace hv
