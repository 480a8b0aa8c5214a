// Strict JSON records: unknown keys refused, every error with the value's path.
#include "engine/core/json_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using hv::JsonRecord;
using hv::JsonRecordError;
using nlohmann::json;

enum class Side { Left = 0, Right = 1 };
// The list order is also the order in which faults name the members, as in "(Left, Right)". At
// namespace scope the array behind the list lives as long as the list, so each test can use it.
const std::initializer_list<hv::JsonEnumMember<Side>> kSides = {{"Left", Side::Left}, {"Right", Side::Right}};

// The defaults are values the tests can tell apart from input, so a key missing from the JSON
// shows as an untouched field.
struct Read {
  bool flag = false;
  std::string label = "unset";
  glm::vec2 size{7.0f, 8.0f};
  Side side = Side::Left;
  Side anySide = Side::Left;
  std::vector<Side> sides;
};

// Builds the record first, which refuses non-objects and unknown keys, then reads key by key. The
// first fault throws, so a half-filled Read is never returned.
Read readRecord(const json& j, const std::string& where = "entry") {
  Read r;
  JsonRecord f(j, where, {"flag", "label", "size", "side", "anySide", "sides"});
  f.read("flag", r.flag);
  f.read("label", r.label);
  f.read("size", r.size);
  f.readEnum("side", r.side, "Side", kSides);
  // The last argument admits numbers that no member has: 9 is kept here, while the same call
  // without it refuses 5 for "side".
  f.readEnum("anySide", r.anySide, "Side", kSides, true);
  f.readEnumList("sides", r.sides, "Side", kSides);
  return r;
}

// Catches JsonRecordError alone. A json parse error from a mistyped case would escape and fail the
// test instead of passing for a record fault.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const JsonRecordError& e) {
    return e.what();
  }
  return "no error";
}

TEST(JsonRecord, FaultsNameThePathOfTheValue) {
  struct Case {
    const char* json;
    const char* where;
    const char* error;
  };
  // An empty path reads "the file" when the root itself is wrong, but adds no prefix to a key.
  // 4294967296 is 2^32, whose low 32 bits are 0, so narrowing it before the check would turn it
  // into Left.
  const Case cases[] = {
      {R"([1])", "", "the file: expected an object"},
      {R"(3)", "a[2]", "a[2]: expected an object"},
      {R"({"flag": true, "colour": 1})", "", "colour: unknown key"},
      {R"({"colour": 1})", "a.b", "a.b.colour: unknown key"},
      {R"({"flag": 1})", "e", "e.flag: expected true or false"},
      {R"({"label": 5})", "e", "e.label: expected a string"},
      {R"({"size": [1]})", "e", "e.size: expected [width, height]"},
      {R"({"size": [1, "2"]})", "e", "e.size: expected [width, height]"},
      {R"({"side": "Up"})", "e", "e.side: 'Up' is not a Side (Left, Right)"},
      {R"({"side": 5})", "e", "e.side: 5 is not a Side (Left, Right)"},
      {R"({"side": true})", "e", "e.side: expected a Side name or number"},
      {R"({"anySide": 4294967296})", "e", "e.anySide: 4294967296 is not a Side (Left, Right)"},  // not wrapped
      {R"({"sides": "Left"})", "e", "e.sides: expected an array"},
      {R"({"sides": [0, "Up"]})", "e", "e.sides[1]: 'Up' is not a Side (Left, Right)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { readRecord(json::parse(c.json), c.where); }), c.error) << c.json;
}

TEST(JsonRecord, ReadsWhatIsGivenAndLeavesTheRest) {
  // "sides" takes 12 although readEnumList is given no flag for unnamed numbers. "label" and
  // "size" are left out to check that they keep their defaults.
  const Read r = readRecord(json::parse(R"({"flag": true, "side": "Right", "anySide": 9, "sides": [1, 0, 12]})"));
  EXPECT_TRUE(r.flag);
  EXPECT_EQ(r.label, "unset");
  EXPECT_EQ(r.size, glm::vec2(7.0f, 8.0f));
  EXPECT_EQ(r.side, Side::Right);
  EXPECT_EQ(static_cast<int>(r.anySide), 9);  // any 32-bit integer where the caller allows it
  ASSERT_EQ(r.sides.size(), 3u);
  EXPECT_EQ(static_cast<int>(r.sides[2]), 12);

  const Read s = readRecord(json::parse(R"({"label": "x", "size": [2, 3.5], "side": 1})"));
  EXPECT_EQ(s.label, "x");
  EXPECT_EQ(s.size, glm::vec2(2.0f, 3.5f));
  EXPECT_EQ(s.side, Side::Right);
}

TEST(JsonRecord, ACallerMayWordTheRecordFaults) {
  // The first function words a value that is not an object, the second an unknown key. Each
  // returns the error rather than throwing it.
  const hv::JsonRecordWording wording{
      [](const std::string& where) { return JsonRecordError(where, "holds one object"); },
      [](const std::string& where, const std::string& key) { return JsonRecordError(where, "unknown key '" + key + "'"); }};
  const json notObject = json::array();
  const json extra = json::parse(R"({"a": 1, "b": 2})");
  // Nothing is read from the record, so the fault has to come from the constructor.
  EXPECT_EQ(errorOf([&] { JsonRecord(notObject, "scene.json", {"a"}, wording); }), "scene.json: holds one object");
  try {
    JsonRecord(extra, "scene.json: Root", {"a"}, wording);
    ADD_FAILURE() << "an unknown key passed";
  } catch (const JsonRecordError& e) {
    EXPECT_STREQ(e.what(), "scene.json: Root: unknown key 'b'");
    // path() is the place alone, without the key, because the wording above passed just `where`.
    // what() is that path, then ": " and the message.
    EXPECT_EQ(e.path(), "scene.json: Root");
  }
}

}  // namespace
