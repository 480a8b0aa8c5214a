// Scenes built while their text is read must equal those built from the parsed
// document: same objects, poses, components and field values, for the shipped
// content and for the shapes the streamed reader leaves to the document reader.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <nlohmann/json.hpp>

#include "engine/content/json_scene_source.h"
#include "engine/content/streamed_scene.h"
#include "engine/core/reflect.h"
#include "support/probes.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace {

using nlohmann::json;
using testing_support::TempContent;

class PathsOnly : public hv::RefContext {
public:
  hv::SceneObject* resolveObject(std::string_view) override { return nullptr; }
  std::string pathOf(const hv::SceneObject& o) override { return o.path(); }
};

// Everything a build decides about an object tree, fields written back as JSON.
json describe(const hv::SceneObject& o) {
  PathsOnly refs;
  const hv::Transform& t = o.transform();
  const glm::quat q = t.localRotation();
  json d = {{"name", o.name()},
            {"tag", o.tag()},
            {"active", o.activeSelf()},
            {"position", {t.localPosition().x, t.localPosition().y, t.localPosition().z}},
            {"rotation", {q.w, q.x, q.y, q.z}},
            {"scale", {t.localScale().x, t.localScale().y, t.localScale().z}},
            {"components", json::array()},
            {"children", json::array()}};
  for (const auto& c : o.components()) {
    json cd = {{"type", c->type().name}, {"enabled", c->enabled()}};
    for (const hv::FieldInfo* f : c->type().allFields())
      if (f->write) cd[f->name] = f->write(*c, refs);
    d["components"].push_back(cd);
  }
  for (int i = 0; i < o.childCount(); ++i) d["children"].push_back(describe(*o.child(i)));
  return d;
}

json describe(const hv::Scene& s) {
  json roots = json::array();
  for (const auto& r : s.roots) roots.push_back(describe(*r));
  return roots;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds `scene` both ways; `streamedTakesIt` says whether the streamed reader
// itself must build it (else it must give up and the document reader build it).
void expectSameBothWays(const std::string& dir, const std::string& scene, bool streamedTakesIt) {
  hv::JsonSceneSource source(dir);
  const std::string text = readText(dir + "/scenes/" + scene + ".json");
  auto streamed = hv::buildStreamedScene(scene, text, dir, {});
  EXPECT_EQ(streamed != nullptr, streamedTakesIt) << scene;

  std::string error;
  source.setStreamed(false);
  auto fromDocument = source.build(scene, {}, error);
  ASSERT_TRUE(fromDocument) << error;
  source.setStreamed(true);
  auto fromSource = source.build(scene, {}, error);
  ASSERT_TRUE(fromSource) << error;

  const json want = describe(*fromDocument);
  EXPECT_EQ(describe(*fromSource), want) << scene;
  if (streamed) EXPECT_EQ(describe(*streamed), want) << scene;
}

TEST(StreamedScene, EveryShippedSceneIsStreamedAndEqualsTheDocumentBuild) {
  testing_support::TestWorld w;  // registers the game's types
  hv::JsonSceneSource source(testing_support::contentDir());
  ASSERT_FALSE(source.buildOrder().empty());
  for (const std::string& scene : source.buildOrder())
    expectSameBothWays(testing_support::contentDir(), scene, /*streamedTakesIt=*/true);
}

struct Shape {
  const char* what;
  std::string json;
  bool streamed;  // whether the streamed reader builds it itself
};

const Shape kShapes[] = {
    {"every object key, references forwards and backwards",
     R"({"objects": [
       {"name": "A", "tag": "Player", "active": false, "position": [1, -0, 2.5e1], "rotation": [0, 90, 45.5],
        "scale": [2, 2, 0.5],
        "components": [{"type": "Probe", "enabled": false, "label": "a", "counter": -7, "speed": 1e-3,
                        "offset": [1, 2, 3], "target": "B/Kid[1]", "peer": "B", "targets": ["A", "B/Kid"]}],
        "children": [{"name": "Inner", "components": [{"type": "Marker", "id": 3}]}]},
       {"name": "B", "components": [{"type": "Probe"}],
        "children": [{"name": "Kid"}, {"name": "Kid", "position": [0, 0, 123456789012]}]},
       {}
     ]})",
     true},
    {"keys in another order; the object made by the first key that needs it",
     R"({"objects": [{"components": [{"type": "Marker", "id": 1}], "position": [3, 2, 1], "name": "Late",
                      "children": [{"name": "C"}], "tag": "T", "active": false, "scale": [1, 2, 3]}]})",
     true},
    {"templates placed, renamed, nested, with overrides and relative references",
     R"({"objects": [
       {"name": "Yard", "children": [
         {"template": "Cart", "name": "Cart1", "position": [5, 0, 0],
          "children": [{"name": "Extra"}],
          "set": [{"path": "Wheel", "component": "Probe", "field": "counter", "value": 9},
                  {"path": "", "component": "Transform", "field": "scale", "value": [3, 3, 3]}]},
         {"template": "Cart"},
         {"template": "Train"}]}]})",
     true},
    {"one component text on many objects, the first of them overridden afterwards",
     R"({"objects": [
       {"name": "A", "components": [{"type": "Probe", "label": "same", "offset": [1, 2, 3], "peer": null}],
        "set": [{"path": "", "component": "Probe", "field": "label", "value": "changed"}]},
       {"name": "B", "components": [{"type": "Probe", "label": "same", "offset": [1, 2, 3], "peer": null}]},
       {"name": "C", "children": [{"components": [{"type": "Probe", "label": "same", "offset": [1, 2, 3], "peer": null}]}]}
     ]})",
     true},
    {"an escaped name", R"({"objects": [{"name": "Two\nLines"}, {"name": "\u00e9t\u00e9"}]})", false},
    {"text that is not ASCII", "{\"objects\": [{\"name\": \"\xc3\xa9t\xc3\xa9\"}]}", false},
    {"components after children", R"({"objects": [{"children": [{"name": "K"}], "components": [{"type": "Marker"}]}]})",
     false},
    {"a template after components", R"({"objects": [{"name": "Yard"}, {"components": [{"type": "Marker"}], "template": "Cart"}]})",
     false},
    {"a duplicate key", R"({"objects": [{"name": "A", "name": "B"}]})", false},
    {"a very long integer", R"({"objects": [{"position": [12345678901234567890, 0, 0]}]})", false},
    {"numbers at the edges of a short conversion: 15 and 16 digits, long fractions, halfway floats, -0",
     R"({"objects": [
       {"position": [0.1, 0.3, -0.0], "rotation": [123456789012345, 1234567890123456, 0.000000000000001],
        "scale": [16777217, 16777217.0, 1.00000005960464477539]},
       {"position": [0.33333333333333, 999999999999999.9, 3.4028234e38], "rotation": [-7.0e0, 1E2, 0.5e-3],
        "components": [{"type": "Probe", "speed": 0.1, "offset": [0.30000001192092896, 2.675, 1.15]}]}
     ]})",
     true},
};

class StreamedShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(StreamedShapes, BuildTheSameAsTheDocument) {
  testing_support::registerProbes();
  TempContent content;
  content.addTemplate("Cart", R"({"name": "Cart", "components": [{"type": "Probe", "target": ".", "peer": "Wheel"}],
                                 "children": [{"name": "Wheel", "components": [{"type": "Probe", "target": "/Yard"}]}]})");
  content.addTemplate("Train", R"({"name": "Train", "children": [{"template": "Cart", "name": "Car"}]})");
  content.addScene("Shape", GetParam().json);
  expectSameBothWays(content.dir(), "Shape", GetParam().streamed);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamedShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return "Shape" + std::to_string(info.index); });

// Decimals of every length either side of the short conversion's 15 digits,
// with and without a sign, a fraction or an exponent: each becomes the float the
// document reader makes of it.
TEST(StreamedScene, NumbersOfEveryLengthReadAsTheDocumentReadsThem) {
  std::mt19937_64 random(7);
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
    return d;
  };
  auto number = [&] {
    const int whole = 1 + static_cast<int>(random() % 12), fraction = static_cast<int>(random() % 12);
    std::string n = random() % 3 == 0 ? "-" : "";
    std::string w = digits(whole);
    while (w.size() > 1 && w[0] == '0') w.erase(0, 1);
    n += w;
    if (fraction) n += "." + digits(fraction);
    if (random() % 8 == 0) n += "e" + std::to_string(static_cast<int>(random() % 20) - 10);
    return n;
  };
  std::string text = R"({"objects": [)";
  for (int i = 0; i < 600; ++i)
    text += std::string(i ? "," : "") + R"({"position": [)" + number() + "," + number() + "," + number() + "]}";
  text += "]}";
  TempContent content;
  content.addScene("Numbers", text);
  expectSameBothWays(content.dir(), "Numbers", /*streamedTakesIt=*/true);
}

// Text nested too deep is refused by where it lies, not by the body alone: a set
// list deep inside the objects passes the limit that the same list at the top
// would not. (A set entry's other keys are not looked at, so the deep value rides there.)
TEST(StreamedScene, ABodyTooDeepOnlyWhereItLiesIsLeftToTheDocumentReader) {
  testing_support::registerProbes();
  auto scene = [](int levels) {
    std::string t = R"({"objects": [)";
    for (int i = 0; i < 60; ++i) t += R"({"name": "N", "children": [)";
    t += R"({"components": [{"type": "Probe"}], "set": [{"path": "", "component": "Probe", "field": "counter",
             "value": 9, "deep": )" +
         std::string(levels, '[') + std::string(levels, ']') + "}]}";
    for (int i = 0; i < 60; ++i) t += "]}";
    return t + "]}";
  };
  // Around the value: 2 levels for the file, 2 per object, the innermost object, its set list and entry.
  const int around = 2 + 2 * 60 + 3;
  for (const int levels : {hv::JsonSceneSource::kMaxJsonNesting - around, hv::JsonSceneSource::kMaxJsonNesting - around + 1}) {
    SCOPED_TRACE(levels);
    TempContent content;
    content.addScene("Deep", scene(levels));
    if (around + levels <= hv::JsonSceneSource::kMaxJsonNesting) {
      expectSameBothWays(content.dir(), "Deep", /*streamedTakesIt=*/true);
      continue;
    }
    EXPECT_EQ(hv::buildStreamedScene("Deep", scene(levels), content.dir(), {}), nullptr);
    hv::JsonSceneSource source(content.dir());
    std::string error;
    EXPECT_FALSE(source.build("Deep", {}, error));
    EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
  }
}

// Progress rises to 1 and never falls, also when the streamed reader gives up
// half-way and the document reader starts over.
TEST(StreamedScene, ProgressOnlyRisesWhenTheDocumentReaderTakesOver) {
  testing_support::registerProbes();
  TempContent content;
  std::string text = R"({"objects": [)";
  for (int i = 0; i < 2000; ++i) text += R"({"name": "O", "components": [{"type": "Marker", "id": 1}]},)";
  text += R"({"name": "Last\tTab"}]})";
  content.addScene("Late", text);
  hv::JsonSceneSource source(content.dir());
  std::vector<float> seen;
  std::string error;
  auto scene = source.build("Late", [&](float f) { seen.push_back(f); }, error);
  ASSERT_TRUE(scene) << error;
  EXPECT_EQ(scene->roots.size(), 2001u);
  ASSERT_FALSE(seen.empty());
  EXPECT_FLOAT_EQ(seen.back(), 1.0f);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

}  // namespace
