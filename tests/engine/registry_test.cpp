// The type registry: names, fields and methods by name, calls with each kind of
// argument, and what a wrong call gives.
#include <gtest/gtest.h>

#include <limits>

#include "support/probes.h"
#include "support/test_world.h"

namespace {

using hv::ArgKind;
using hv::MethodArg;
using testing_support::Marker;
using testing_support::Probe;

class Registry : public testing_support::ProbeTest {};

// The loader's reference lookup is not needed for plain values.
struct NoRefs : hv::RefContext {
  // Gives no object for any path. The tests here use it for plain values and for reference values
  // refused for their JSON kind, so no path ever needs an answer.
  hv::SceneObject* resolveObject(std::string_view) override { return nullptr; }
  std::string pathOf(const hv::SceneObject& o) override { return o.name(); }
};

TEST_F(Registry, TypesAreFoundByTheirClassName) {
  const hv::TypeInfo* t = hv::Registry::global().find("Probe");
  // Compares addresses: the registry hands out the type's one static description and not a copy,
  // so types can be told apart by pointer.
  ASSERT_EQ(t, &Probe::staticType());
  EXPECT_TRUE(t->isA(hv::Component::staticType()));
  EXPECT_TRUE(t->isA(hv::Object::staticType()));
  EXPECT_FALSE(t->isA(Marker::staticType()));
  EXPECT_EQ(hv::Registry::global().find("probe"), nullptr);  // exact names
  EXPECT_EQ(hv::Registry::global().find("NoSuchType"), nullptr);
  // The factory gives a base pointer, and type() on the new object must still report Probe's own
  // description.
  auto made = t->factory();
  ASSERT_TRUE(made);
  EXPECT_EQ(&made->type(), t);
  // The hooks say which frame callbacks a type takes part in. Probe has update but not
  // fixedUpdate, and Marker has no update, so the entries really differ from type to type.
  EXPECT_TRUE(t->hooks.update);
  EXPECT_FALSE(t->hooks.fixedUpdate);
  EXPECT_FALSE(Marker::staticType().hooks.update);
}

TEST_F(Registry, FieldsByNameIncludingTheBaseClassesBasesFirst) {
  const hv::TypeInfo& t = Probe::staticType();
  struct Want {
    const char* name;
    const char* type;
  };
  // "enabled" comes from a base class and the rest from Probe, so field() has to search up the
  // chain. The type names separate an object handle, a component handle and a list of objects.
  for (auto [name, type] : {Want{"enabled", "bool"}, Want{"label", "string"}, Want{"counter", "int"},
                            Want{"speed", "float"}, Want{"offset", "vec3"}, Want{"target", "object"},
                            Want{"peer", "component"}, Want{"targets", "object[]"}}) {
    const hv::FieldInfo* f = t.field(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->typeName, type) << name;
  }
  EXPECT_EQ(t.field("updates"), nullptr);  // not reflected
  auto all = t.allFields();
  ASSERT_FALSE(all.empty());
  // The base class's field comes first in the full list, ahead of those that Probe adds.
  EXPECT_EQ(all.front()->name, "enabled");
}

TEST_F(Registry, FieldsReadAndWriteJson) {
  Probe p;
  NoRefs refs;
  const hv::TypeInfo& t = p.type();
  // read() takes the JSON value into the named field of the given object, and write() goes the
  // other way. The context is there for reference fields, which need paths turned into objects and
  // back.
  t.field("counter")->read(p, 12, refs);
  t.field("speed")->read(p, 2, refs);  // an integer is a fine float
  t.field("offset")->read(p, nlohmann::json::array({1, 2.5, -3}), refs);
  t.field("label")->read(p, "hello", refs);
  EXPECT_EQ(p.counter, 12);
  EXPECT_EQ(p.speed, 2.0f);
  EXPECT_EQ(p.offset, glm::vec3(1, 2.5f, -3));
  EXPECT_EQ(t.field("label")->write(p, refs), nlohmann::json("hello"));
  EXPECT_EQ(t.field("offset")->write(p, refs), nlohmann::json::array({1.0, 2.5, -3.0}));
  // An empty handle is written as JSON null, without asking the context for a path.
  EXPECT_TRUE(t.field("target")->write(p, refs).is_null());
  struct Bad {
    const char* field;
    nlohmann::json value;
  };
  // The first cases have the wrong kind or length: a fraction or a string for an int, a bool for a
  // float, two numbers for a vec3. The later ones have the right kind but do not fit: 2147483648
  // is one above the largest int, -2147483649 one below the smallest, and 1e39 is beyond a float,
  // which ends near 3.4e38. The last vec3 fails at its third number, after 7 and 8 have been found
  // good.
  for (const auto& [field, value] : {Bad{"counter", 1.5}, Bad{"counter", "1"}, Bad{"speed", true},
                                     Bad{"offset", nlohmann::json::array({1, 2})}, Bad{"label", 3},
                                     Bad{"enabled", 0}, Bad{"target", 5}, Bad{"targets", "x"},
                                     Bad{"counter", 2147483648u}, Bad{"counter", -2147483649LL},
                                     Bad{"speed", 1e39}, Bad{"offset", nlohmann::json::array({7, 8, 1e300})}}) {
    EXPECT_THROW(t.field(field)->read(p, value, refs), hv::FieldError) << field << " = " << value;
  }
  EXPECT_EQ(p.counter, 12);  // a refused value leaves the field alone
  EXPECT_EQ(p.speed, 2.0f);
  EXPECT_EQ(p.offset, glm::vec3(1, 2.5f, -3));  // not half of it either
  t.field("counter")->read(p, -2147483648LL, refs);  // the extremes still fit
  EXPECT_EQ(p.counter, std::numeric_limits<int>::min());
  // An unsigned JSON number is accepted as well as a signed one, as long as its value fits an int.
  t.field("counter")->read(p, 2147483647u, refs);
  EXPECT_EQ(p.counter, std::numeric_limits<int>::max());
}

TEST_F(Registry, MethodsByNameWithTheirArgumentKinds) {
  const hv::TypeInfo& t = Probe::staticType();
  struct Want {
    const char* name;
    ArgKind kind;
  };
  // The kind is what callMethod compares the argument with, so a wrong entry here would refuse
  // good calls or let bad ones through.
  for (auto [name, kind] : {Want{"Ping", ArgKind::None}, Want{"SetInt", ArgKind::Int},
                            Want{"SetFloat", ArgKind::Float}, Want{"SetString", ArgKind::String},
                            Want{"SetObject", ArgKind::Object}}) {
    const hv::MethodInfo* m = t.method(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->arg, kind) << name;
  }
  EXPECT_EQ(t.method("ping"), nullptr);
  EXPECT_EQ(t.method("onUpdate"), nullptr);  // hooks are not callable by name
}

TEST_F(Registry, CallMethodWithEachArgumentKind) {
  Probe p;
  hv::SceneObject target("Target");
  // An empty text means that the call was made; anything else is the error message. Count takes no
  // argument and adds one to the counter.
  EXPECT_EQ(hv::callMethod(p, "Count", MethodArg{}), "");
  EXPECT_EQ(p.counter, 1);
  EXPECT_EQ(hv::callMethod(p, "SetInt", MethodArg{7}), "");
  EXPECT_EQ(p.lastInt, 7);
  EXPECT_EQ(hv::callMethod(p, "SetFloat", MethodArg{2.5f}), "");
  EXPECT_EQ(p.lastFloat, 2.5f);
  EXPECT_EQ(hv::callMethod(p, "SetFloat", MethodArg{3}), "");  // an int widens to a float
  EXPECT_EQ(p.lastFloat, 3.0f);
  EXPECT_EQ(hv::callMethod(p, "SetString", MethodArg{std::string("hay")}), "");
  EXPECT_EQ(p.lastString, "hay");
  EXPECT_EQ(hv::callMethod(p, "SetObject", MethodArg{&target}), "");
  EXPECT_EQ(p.lastObject, &target);
  // The cast gives the null the type of an object pointer. It counts as an object argument that
  // happens to be null, unlike MethodArg{}, which is no argument at all, and so it reaches the
  // method and clears lastObject.
  EXPECT_EQ(hv::callMethod(p, "SetObject", MethodArg{static_cast<hv::SceneObject*>(nullptr)}), "");
  EXPECT_EQ(p.lastObject, nullptr);
}

TEST_F(Registry, AWrongCallIsAnErrorTextAndCallsNothing) {
  Probe p;
  struct Bad {
    const char* method;
    MethodArg arg;
    const char* says;
  };
  // Each message names the type and the method, and for a wrong argument also the kind that was
  // expected. Conversion goes one way only: an int is taken for a float, but 1.5 is refused for an
  // int, and neither text nor number is turned into the other.
  const Bad cases[] = {
      {"NoSuch", MethodArg{}, "Probe has no method 'NoSuch'"},
      {"Count", MethodArg{1}, "Probe.Count takes no argument"},
      {"SetInt", MethodArg{}, "Probe.SetInt takes an int argument"},
      {"SetInt", MethodArg{1.5f}, "Probe.SetInt takes an int argument"},
      {"SetFloat", MethodArg{std::string("1")}, "Probe.SetFloat takes a float argument"},
      {"SetString", MethodArg{1}, "Probe.SetString takes a string argument"},
      {"SetObject", MethodArg{std::string("Target")}, "Probe.SetObject takes an object argument"},
  };
  for (const auto& c : cases) EXPECT_EQ(hv::callMethod(p, c.method, c.arg), c.says);
  // The values a fresh Probe starts with are still there, so no refused call reached its method.
  EXPECT_EQ(p.counter, 0);
  EXPECT_EQ(p.lastInt, 0);
  EXPECT_EQ(p.lastFloat, 0.0f);
  EXPECT_EQ(p.lastString, "");
}

TEST_F(Registry, BuiltInTypesOfTheEngineAreRegistered) {
  testing_support::TestWorld w;  // registers the engine's and the game's types
  for (const char* name : {"Canvas", "UiRect", "Text", "Image", "Button", "AudioSource", "AnimationController"}) {
    const hv::TypeInfo* t = hv::Registry::global().find(name);
    ASSERT_NE(t, nullptr) << name;
    // The description has to carry the same name that it is found under.
    EXPECT_EQ(t->name, name);
    EXPECT_TRUE(t->isA(hv::Component::staticType())) << name;
  }
  EXPECT_NE(hv::Transform::staticType().field("rotation"), nullptr);
}

TEST_F(Registry, ATakenNameRefusesAnotherClassAndKeepsTheFirst) {
  // A registry of its own, so the clash provoked here leaves the global one alone for the other
  // tests.
  hv::Registry r;
  r.add(Probe::staticType());
  EXPECT_NO_THROW(r.add(Probe::staticType()));  // the same type again, as every test world does
  // Describes Marker but claims the name "Probe". It is a different description under a taken
  // name, which is what tells it apart from the harmless repeat above.
  const hv::TypeInfo impostor = hv::TypeBuilder<Marker>("Probe").build();
  try {
    r.add(impostor);
    ADD_FAILURE() << "a second class under a taken name was accepted";
  } catch (const std::logic_error& e) {
    // Looks only for the quoted name, so the rest of the message may be reworded.
    EXPECT_NE(std::string(e.what()).find("'Probe'"), std::string::npos) << e.what();
  }
  EXPECT_EQ(r.find("Probe"), &Probe::staticType());
  // One entry after three calls to add: the repeat made no second one and the refused type left
  // nothing behind.
  EXPECT_EQ(r.all().size(), 1u);
}

}  // namespace
