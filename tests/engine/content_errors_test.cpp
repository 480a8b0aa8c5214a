// Bad scene content: each fault is one error line naming the file, the object
// path and the field, and the load fails without touching the running scene.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/probes.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace {

using testing_support::TempContent;
using testing_support::TestWorld;

struct BadContent {
  const char* scene;
  const char* json;
  std::vector<std::string> mentions;  // the file is always checked too
};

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
};

void PrintTo(const BadContent& c, std::ostream* os) { *os << c.scene; }

class ContentErrors : public testing_support::ProbeTest, public ::testing::WithParamInterface<BadContent> {};

TEST_P(ContentErrors, OneErrorLineAndTheSceneStays) {
  const BadContent& c = GetParam();
  TempContent content;
  content.addScene("Good", R"({"objects": [{"name": "Stays", "components": [{"type": "Probe"}]}]})");
  content.addScene(c.scene, c.json);
  content.addTemplate("Broken", R"({"name": "Broken", "children": [{"name": "Axle",
      "components": [{"type": "Probe", "speed": "fast"}]}]})");
  content.addTemplate("Loop", R"({"name": "Loop", "children": [{"name": "Inner", "template": "Loop"}]})");
  content.addTemplate("NeedsBarn", R"({"name": "NeedsBarn", "components": [{"type": "Probe", "target": "/Barn"}]})");
  TestWorld w(content.dir());
  ASSERT_TRUE(w->loadSceneNow("Good"));

  hv::LogCapture log;
  EXPECT_FALSE(w->loadSceneNow(c.scene));
  w->loadScene(c.scene);  // the end-of-frame load fails the same way
  w.stepFrames(1);
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], errors[1]);
  const std::string& line = errors[0];
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find("scenes/" + std::string(c.scene) + ".json"), std::string::npos) << line;
  for (const auto& m : c.mentions) EXPECT_NE(line.find(m), std::string::npos) << "no '" << m << "' in: " << line;
  EXPECT_EQ(w->currentSceneName(), "Good");
  EXPECT_NE(w->find("Stays"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(ContentErrorsFromText, BuildFromTextNamesTheGivenFile) {
  testing_support::registerProbes();
  TestWorld w;
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  auto scene = source->buildFromText("T", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "x": 1}]}]})",
                                     "fixture.json", {}, error);
  EXPECT_EQ(scene, nullptr);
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
  error.clear();
  EXPECT_EQ(source->buildTemplate("../Bad", error), nullptr);
  EXPECT_NE(error.find("not allowed"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(source->buildTemplate("Absent", error), nullptr);
  EXPECT_NE(error.find("templates/Absent.json"), std::string::npos) << error;
}

TEST(ContentErrorsFromText, ABadBuildListIsOneErrorLineAndAnEmptyList) {
  TempContent content;
  hv::LogCapture log;
  {
    std::ofstream(content.dir() + "/build.json") << R"({"scenes": ["Fine", "../../etc/passwd"]})";
  }
  hv::JsonSceneSource source(content.dir());
  EXPECT_TRUE(source.buildOrder().empty());
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("build.json"), std::string::npos);
}

}  // namespace
