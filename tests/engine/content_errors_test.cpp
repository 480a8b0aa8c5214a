// Bad scene content: each fault is one error line naming the file, the object
// path and the field, and the load fails without touching the running scene.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/content/json_scene_source.h"
#include "engine/core/error_text.h"
#include "support/probes.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace {

using testing_support::TempContent;
using testing_support::TestWorld;

// Writes scenes with one planted fault each to a temporary content folder, loads them, and checks
// the error that comes back. A table drives the parameterised test: a row's JSON goes to disk
// beside a good scene and a shared set of templates, the good scene loads first, then the bad one
// must be refused both by the immediate load and by the deferred one. The plain tests after it
// call the scene source directly, without a scene change, to check the exact error text, template
// builds and the build list. Small string builders make the JSON that is too deep or too large to
// write by hand.
struct BadContent {
  // Serves as the scene's file name and as the test's name, so it must be unique in the table and
  // hold only letters, digits and underscores.
  const char* scene;
  // An owning string, since some rows are put together at startup from nested(), copies() and
  // kMegaName.
  std::string json;
  // Each entry is a plain substring that must appear somewhere in the one error line; their order
  // is not checked.
  std::vector<std::string> mentions;  // the file is always checked too
};

// Objects nested `levels` deep, named N, the innermost with `innermost` keys.
std::string nested(int levels, const std::string& innermost) {
  // Only the outer levels open a "children" list, so two levels give {"name": "N", "children":
  // [{"name": "N", <innermost>}]}. The innermost object is closed with its own brace, then each of
  // the other levels - 1 objects needs "]}". Every object but the last adds two levels of JSON
  // nesting, its braces and its list: that is why 101 objects in a scene make only 203 levels and
  // pass the parser's limit of 256, to be stopped by the limit of 100 objects instead.
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "N", )" + std::string(i + 1 < levels ? R"("children": [)" : "");
  s += innermost + "}";
  for (int i = 1; i < levels; ++i) s += "]}";
  return s;
}

// A scene of n root objects, C0 to C(n-1), each a copy of the template `templ`. With 1001 copies
// of a 100-object template, C0 to C999 make exactly 100000 objects, which is still allowed, so the
// error must name C1000.
std::string copies(int n, const std::string& templ) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(R"({"name": "C)") + std::to_string(i) +
                                   R"(", "template": ")" + templ + "\"}";
  return s + "]}";
}

// 1048576 characters. It has to stand above kBad, whose rows read it while they are initialised;
// within one source file that runs in order of definition.
const std::string kMegaName(1 << 20, 'x');

// A scene whose button clicks through `binding`.
std::string bindingScene(const std::string& binding) {
  // The binding is pasted in as raw JSON, so it may be something other than an object, and it is
  // the only entry of onClick, which is why the errors say [0]. Root carries the Probe as well as
  // the Button, so a binding aimed at Root's Probe finds its target and only the planted fault is
  // left to report.
  return R"({"objects": [{"name": "Root", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [)" +
         binding + "]}]}]}";
}

// Each row should hold a single fault, or the line may report another one first. Number rows pick
// the narrowest type that fails: 3000000000 is past an int's 2147483647, 1e39 is past a float's
// 3.4e38 yet fits a double, and 1e400 fits neither. Faults inside a template must name the
// template's file in addition to the scene's.
const BadContent kBad[] = {
    {"Malformed", "{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\": \"B\",, }\n]}", {"malformed JSON", "line 3"}},
    {"Truncated", R"({"objects": [{"name": "A")", {"malformed JSON"}},
    {"NotAScene", R"([1, 2])", {"\"objects\""}},
    {"UnknownComponent",
     R"({"objects": [{"name": "Root", "children": [{"name": "Child", "components": [{"type": "Sprocket"}]}]}]})",
     {"Root/Child", "unknown component 'Sprocket'"}},
    {"UnknownField",
     R"({"objects": [{"name": "Root", "children": [{"name": "Child",
         "components": [{"type": "Probe", "colour": 3}]}]}]})",
     {"Root/Child", "Probe.colour", "unknown field"}},
    {"WrongFieldType",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "counter": "three"}]}]})",
     {"Root", "Probe.counter", "expected an int"}},
    {"IntOutOfRange",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "counter": 3000000000}]}]})",
     {"Root", "Probe.counter", "out of range"}},
    {"WrongVectorLength",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "offset": [1, 2]}]}]})",
     {"Root", "Probe.offset", "3 numbers"}},
    {"WrongElementInList",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "targets": ["Root", 7]}]}]})",
     {"Root", "Probe.targets", "[1]"}},
    {"MissingReference",
     R"({"objects": [{"name": "Root", "children": [{"name": "Child",
         "components": [{"type": "Probe", "target": "Root/Nobody"}]}]}]})",
     {"Root/Child", "Probe.target", "no object at 'Root/Nobody'"}},
    {"ReferenceToAComponentThatIsNotThere",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "peer": "Plain"}]}, {"name": "Plain"}]})",
     {"Root", "Probe.peer", "has no Probe"}},
    {"UnknownTemplate", R"({"objects": [{"name": "Root", "children": [{"name": "Cart", "template": "NoSuchCart"}]}]})",
     {"Root/Cart", "NoSuchCart"}},
    {"BadFieldInsideATemplate", R"({"objects": [{"name": "Shed", "template": "Broken"}]})",
     {"Shed", "in template", "templates/Broken.json", "Broken/Axle", "Probe.speed", "expected a number"}},
    {"TemplateReferenceMissingInThisScene", R"({"objects": [{"name": "Yard", "children": [{"name": "Stall", "template": "NeedsBarn"}]}]})",
     {"Yard/Stall", "templates/NeedsBarn.json", "Probe.target", "no object at '/Barn'"}},
    {"TemplateThatContainsItself", R"({"objects": [{"name": "Root", "template": "Loop"}]})",
     {"Root", "templates/Loop.json", "nest too deep"}},
    {"UnknownObjectKey", R"({"objects": [{"name": "Root", "colour": "red"}]})", {"Root", "unknown key 'colour'"}},
    {"WrongTransformValue", R"({"objects": [{"name": "Root", "position": "here"}]})", {"Root", "\"position\""}},
    {"WrongActiveFlag", R"({"objects": [{"name": "Root", "active": "yes"}]})", {"Root", "\"active\""}},
    {"ComponentWithoutType", R"({"objects": [{"name": "Root", "components": [{"counter": 1}]}]})",
     {"Root", "\"type\""}},
    {"BadOverride",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe"}],
         "set": [{"component": "Probe", "field": "counter", "value": 1.5}]}]})",
     {"Root", "Probe.counter", "expected an int"}},
    // Button bindings: each fault of a stored call, worded by the binding reader.
    {"BindingNotAnObject", bindingScene("3"), {"Root: Button.onClick: [0]: a binding is {\"target\""}},
    {"BindingUnknownKey", bindingScene(R"({"target": "Root", "component": "Probe", "method": "Ping", "when": 1})"),
     {"Root: Button.onClick: [0]: binding: unknown key 'when'"}},
    {"BindingWithoutAMethod", bindingScene(R"({"target": "Root", "component": "Probe"})"),
     {"a binding needs \"target\", \"component\" and \"method\" strings"}},
    {"BindingArgToAMethodWithoutOne",
     bindingScene(R"({"target": "Root", "component": "Probe", "method": "Ping", "arg": 1e300})"),
     {"binding: Probe.Ping takes none"}},
    {"BindingArgOfTheWrongKind", bindingScene(R"({"target": "Root", "component": "Probe", "method": "SetInt", "arg": 1.5})"),
     {"binding: Probe.SetInt takes int"}},
    {"BindingIntOutOfRange",
     bindingScene(R"({"target": "Root", "component": "Probe", "method": "SetInt", "arg": 3000000000})"),
     {"binding: arg: int out of range"}},
    {"BindingFloatOutOfRange",
     bindingScene(R"({"target": "Root", "component": "Probe", "method": "SetFloat", "arg": 1e39})"),
     {"binding: arg: number out of range of a float"}},
    {"BindingObjectArgMissing",
     bindingScene(R"({"target": "Root", "component": "Probe", "method": "SetObject", "arg": "Nobody"})"),
     {"binding: no object at 'Nobody'"}},
    // Hostile files: still one short, printable line, and the scene stays.
    {"NumberBeyondADouble", "{\"objects\": [\n {\"name\": \"Root\", \"position\": [1e400, 0, 0]}]}",
     {"malformed JSON at line 2, column 32", "beyond the range of a double"}},
    {"NotUtf8", "{\"objects\": [{\"name\": \"Ro\xFFot\"}]}", {"malformed JSON", "ill-formed UTF-8", "\\xFF"}},
    {"ChildrenTwelveThousandDeep", R"({"objects": [)" + nested(12000, R"("tag": "Deep")") + "]}",
     {"malformed JSON at line 1", "nested deeper than 256 levels"}},
    {"ObjectsNestedBeyondTheLimit", R"({"objects": [)" + nested(101, R"("tag": "Deep")") + "]}",
     {"N/N/N", "\"children\": objects nest deeper than 100 levels"}},
    {"ObjectsNestedBeyondTheLimitThroughATemplate", R"({"objects": [)" + nested(50, R"("template": "Deep60")") + "]}",
     {"in template", "templates/Deep60.json", "\"children\": objects nest deeper than 100 levels (templates included)"}},
    {"NameWithANewline", R"({"objects": [{"name": "Two\nLines", "colour": 1}]})",
     {": Two\\nLines: unknown key 'colour'"}},
    {"MegabyteName", R"({"objects": [{"name": ")" + kMegaName + R"(", "colour": 1}]})",
     {": xxxxxxxx", "...: unknown key 'colour'"}},
    {"MegabyteReference",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "target": ")" + kMegaName + R"("}]}]})",
     {"Root: Probe.target: no object at 'xxxx", "...'"}},
    {"FloatBeyondAFloat", R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "speed": 1e39}]}]})",
     {"Root: Probe.speed: number out of range of a float"}},
    {"VectorBeyondAFloat", R"({"objects": [{"name": "Root", "position": [0, -1e300, 0]}]})",
     {"Root: \"position\": [1]: number out of range of a float"}},
    // 1001 copies of 100 objects: counted and refused before any is built.
    {"TemplateCopyFlood", copies(1001, "Hundred"),
     {": C1000: \"template\": the build makes more than 100000 objects (template copies included)"}},
};

// GoogleTest finds this by argument lookup, so it must stay in the same namespace as BadContent.
// Without it a parameter is printed as a dump of its bytes.
void PrintTo(const BadContent& c, std::ostream* os) { *os << c.scene; }

// WithParamInterface adds GetParam() to a fixture that is already a test; TestWithParam would
// bring in a second Test base.
class ContentErrors : public testing_support::ProbeTest, public ::testing::WithParamInterface<BadContent> {};

TEST_P(ContentErrors, OneErrorLineAndTheSceneStays) {
  const BadContent& c = GetParam();
  // Declared before the world, so it is destroyed after it.
  TempContent content;
  content.addScene("Good", R"({"objects": [{"name": "Stays", "components": [{"type": "Probe"}]}]})");
  content.addScene(c.scene, c.json);
  // The templates are written for every row, though only a few rows refer to them.
  content.addTemplate("Broken", R"({"name": "Broken", "children": [{"name": "Axle",
      "components": [{"type": "Probe", "speed": "fast"}]}]})");
  content.addTemplate("Loop", R"({"name": "Loop", "children": [{"name": "Inner", "template": "Loop"}]})");
  content.addTemplate("NeedsBarn", R"({"name": "NeedsBarn", "components": [{"type": "Probe", "target": "/Barn"}]})");
  // Sixty levels are within the limit alone, as are the 50 of the scene that uses them; only
  // together do they go past 100.
  content.addTemplate("Deep60", nested(60, R"("tag": "Deep")"));
  // The root, the first Part and 98 more from the loop: 100 objects.
  std::string hundred = R"({"name": "Hundred", "children": [{"name": "Part"})";
  for (int i = 1; i < 99; ++i) hundred += R"(, {"name": "Part"})";
  content.addTemplate("Hundred", hundred + "]}");
  TestWorld w(content.dir());
  ASSERT_TRUE(w->loadSceneNow("Good"));

  // Starts after the good scene has loaded, so that only the bad scene's errors are counted.
  hv::LogCapture log;
  EXPECT_FALSE(w->loadSceneNow(c.scene));
  w->loadScene(c.scene);  // the end-of-frame load fails the same way
  w.stepFrames(1);
  auto errors = log.errors();
  // One line from each of the two loads. A fault reported twice, or a follow-on error, would raise
  // the count.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], errors[1]);
  const std::string& line = errors[0];
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // Text that is already printable comes back from shownText unchanged, and npos turns off its
  // length cut. Escapes such as \xFF are plain characters by now and must not be escaped again.
  EXPECT_EQ(hv::shownText(line, std::string::npos), line) << "not printable as it stands";
  EXPECT_LE(line.size(), 1100u);  // the line, with "cannot load scene" before it
  EXPECT_NE(line.find("scenes/" + std::string(c.scene) + ".json"), std::string::npos) << line;
  for (const auto& m : c.mentions) EXPECT_NE(line.find(m), std::string::npos) << "no '" << m << "' in: " << line;
  EXPECT_EQ(w->currentSceneName(), "Good");
  EXPECT_NE(w->find("Stays"), nullptr);
}

// The scene name replaces the default index in the test's name, so a failing row can be read off
// and run alone.
INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.scene); });

// A suite name of its own is needed, as GoogleTest does not allow TEST and TEST_P to share a suite
// with different fixtures.
TEST(ContentErrorsFromText, BuildFromTextNamesTheGivenFile) {
  // No ProbeTest fixture here, so the Probe type is registered by hand; an unregistered one would
  // be reported as an unknown component, not an unknown field.
  testing_support::registerProbes();
  TestWorld w;
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  auto scene = source->buildFromText("T", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "x": 1}]}]})",
                                     "fixture.json", {}, error);
  EXPECT_EQ(scene, nullptr);
  // The whole text is compared, which fixes the format: file, object path, Component.field, fault.
  EXPECT_EQ(error, "fixture.json: A: Probe.x: unknown field");
}

TEST(ContentErrorsFromText, TemplateBuildErrorsNameTheTemplateFile) {
  testing_support::registerProbes();
  TempContent content;
  content.addTemplate("Bad", R"({"name": "Bad", "components": [{"type": "Probe", "target": "Missing"}]})");
  TestWorld w(content.dir());
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  EXPECT_EQ(source->buildTemplate("Bad", error), nullptr);
  EXPECT_NE(error.find("templates/Bad.json: Bad: Probe.target"), std::string::npos) << error;
  // Cleared before each build, so that a message left from the last one cannot satisfy the next
  // check.
  error.clear();
  // A name that climbs out of the templates folder is refused as a name, although a template
  // called Bad does exist.
  EXPECT_EQ(source->buildTemplate("../Bad", error), nullptr);
  EXPECT_NE(error.find("not allowed"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(source->buildTemplate("Absent", error), nullptr);
  EXPECT_NE(error.find("templates/Absent.json"), std::string::npos) << error;
}

TEST(ContentErrorsFromText, ACopyOfATemplateOfTooManyObjectsIsRefusedBeforeItIsBuilt) {
  TempContent content;
  std::string hundred = R"({"name": "Hundred", "children": [{"name": "Part"})";
  for (int i = 1; i < 99; ++i) hundred += R"(, {"name": "Part"})";
  content.addTemplate("Hundred", hundred + "]}");
  // One child here and 999 from the loop; with Flood's own root that is 100001 objects, one more
  // than allowed.
  std::string flood = R"({"name": "Flood", "children": [{"template": "Hundred"})";
  for (int i = 1; i < 1000; ++i) flood += R"(, {"template": "Hundred"})";
  content.addTemplate("Flood", flood + "]}");  // 1 + 1000 x 100 objects
  TestWorld w(content.dir());
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  EXPECT_EQ(source->buildTemplate("Flood", error), nullptr);
  EXPECT_EQ(error, "templates/Flood.json: the build makes more than 100000 objects (template copies included)");
  error.clear();
  // The refused build leaves nothing behind that counts against the next: 100 objects still build
  // from the same source.
  EXPECT_NE(source->buildTemplate("Hundred", error), nullptr) << error;
}

// One bad entry drops the entire list, the well-formed "Fine" included, rather than leaving a
// shorter build order.
TEST(ContentErrorsFromText, ABadBuildListIsOneErrorLineAndAnEmptyList) {
  TempContent content;
  hv::LogCapture log;
  {
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before the source reads it.
    std::ofstream(content.dir() + "/build.json") << R"({"scenes": ["Fine", "../../etc/passwd"]})";
  }
  hv::JsonSceneSource source(content.dir());
  EXPECT_TRUE(source.buildOrder().empty());
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("build.json"), std::string::npos);
}

}  // namespace
