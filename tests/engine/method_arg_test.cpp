// JSON as a method argument (scene bindings and the driver's call), and the
// "Name[i]" element of object paths and component names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/binding.h"
#include "engine/core/scene_object.h"

namespace {

using hv::ArgFault;
using hv::ArgKind;
using hv::MethodArg;
using nlohmann::json;

TEST(MethodArg, TheShapeDecidesAndTheKindCoercesNumbers) {
  hv::SceneObject found("Found");
  // Stands in for the scene lookup and knows a single path, so an Object argument can be compared
  // by address.
  auto find = [&](const std::string& p) { return p == "Found" ? &found : nullptr; };
  struct Case {
    const char* json;
    ArgKind kind;
    MethodArg want;
  };
  // The kind matters where the JSON leaves a choice: 3 becomes a float for Float but stays an int
  // for None, and "Found" is looked up only for Object. 2.5 stays a float even for Int, as it is
  // not cut to 2. The lowest int is written as -2147483647 - 1 because 2147483648 doesn't fit an
  // int literal.
  const Case cases[] = {
      {"null", ArgKind::None, std::monostate{}},
      {"null", ArgKind::Int, std::monostate{}},  // a mismatch is the caller's to report
      {"3", ArgKind::Int, 3},
      {"-2147483648", ArgKind::Int, -2147483647 - 1},
      {"3", ArgKind::Float, 3.0f},
      {"3", ArgKind::None, 3},
      {"2.5", ArgKind::Int, 2.5f},
      {"4294967296", ArgKind::Float, 4294967296.0f},
      {"\"Found\"", ArgKind::Object, &found},
      {"\"Found\"", ArgKind::String, std::string("Found")},
  };
  // The wanted value is a variant, so the comparison checks the type held as well as the value: 3
  // and 3.0f are not equal here.
  for (const Case& c : cases) EXPECT_EQ(hv::methodArgFromJson(json::parse(c.json), c.kind, find), c.want) << c.json;
}

TEST(MethodArg, FaultsSayWhatIsWrong) {
  auto none = [](const std::string&) -> hv::SceneObject* { return nullptr; };
  struct Case {
    const char* json;
    ArgKind kind;
    ArgFault fault;
  };
  // 2147483648 is one above the largest int and is refused for Int, not turned into a float. 1e300
  // exceeds the float range, and asking for no kind doesn't help. Booleans, arrays and objects fit
  // no kind.
  const Case cases[] = {
      {"2147483648", ArgKind::Int, ArgFault::IntRange},  {"1e300", ArgKind::Float, ArgFault::FloatRange},
      {"1e300", ArgKind::None, ArgFault::FloatRange},    {"\"Gone\"", ArgKind::Object, ArgFault::NoObject},
      {"[1]", ArgKind::Int, ArgFault::Shape},            {"true", ArgKind::None, ArgFault::Shape},
      {"{}", ArgKind::String, ArgFault::Shape},
  };
  for (const Case& c : cases) {
    try {
      hv::methodArgFromJson(json::parse(c.json), c.kind, none);
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.json << " was taken";
    } catch (const hv::MethodArgError& e) {
      EXPECT_EQ(e.fault, c.fault) << c.json;
      // The path is checked for a failed lookup alone, where it must be the text that was searched
      // for.
      if (c.fault == ArgFault::NoObject) {
        EXPECT_EQ(e.path, "Gone");
      }
    }
  }
}

TEST(PathStep, BracketsHoldAnIndexOnlyWhenTheyAreOne) {
  struct Case {
    const char* in;
    const char* name;
    int index;
  };
  // An index of -1 means none was given, and the whole text is then the name. Only the last
  // bracket counts, so "A[1][2]" is index 2 of "A[1]". Six digits pass, as in 999999, and seven
  // don't. A bracket with no name before it, as in "[3]", stays a name.
  const Case cases[] = {
      {"Splash", "Splash", -1},       {"Splash[2]", "Splash", 2},    {"Splash[0]", "Splash", 0},
      {"A[1][2]", "A[1]", 2},         {"Splash[-1]", "Splash[-1]", -1}, {"Splash[]", "Splash[]", -1},
      {"[3]", "[3]", -1},             {"S[1234567]", "S[1234567]", -1}, {"S[999999]", "S", 999999},
      {"S[1x]", "S[1x]", -1},         {"S]", "S]", -1},
  };
  for (const Case& c : cases) {
    const hv::PathStep s = hv::parsePathStep(c.in);
    EXPECT_EQ(s.name, c.name) << c.in;
    EXPECT_EQ(s.index, c.index) << c.in;
  }
}

}  // namespace
