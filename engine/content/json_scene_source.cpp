/*
 * Turns scene and template JSON into object trees. build() checks the build list and reads the
 * file, and buildFromText() tries the streamed reader if enabled, then parses the whole document
 * for a Builder. The Builder first counts the objects a scene will make, then creates objects and
 * components while queuing their fields and "set" entries, and finish() applies the queues once
 * the tree stands. Errors of a build travel as ContentError up to the public calls, which hand
 * back null and a one-line error. The queues point into the parsed documents, so these must live
 * until finish() is over.
 */
#include "engine/content/json_scene_source.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/content/json_nesting.h"
#include "engine/core/json_record.h"
#include "engine/content/load_refs.h"
#include "engine/content/streamed_scene.h"
#include "engine/core/error_text.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/services/resources.h"

namespace hv {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One error line: file, object path, then what is wrong.
struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string lineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Names, keys and texts of a file as an error line quotes them.
std::string quote(std::string_view text) { return "'" + shownText(text) + "'"; }

json parseJson(const std::string& text, const std::string& file) {
  const int most = JsonSceneSource::kMaxJsonNesting;
  if (size_t at = nestingBeyond(text, most); at != std::string::npos)
    throw ContentError(file + ": malformed JSON at " + lineAndColumn(text, at) + ": nested deeper than " +
                       std::to_string(most) + " levels");
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    auto cut = what.find("parse error");
    // The parser counts bytes from 1 and this text from 0, with a byte of 0 meaning no position;
    // the library's prefix before "parse error" is cut off.
    throw ContentError(file + ": malformed JSON at " + lineAndColumn(text, e.byte ? e.byte - 1 : 0) + ": " +
                       (cut == std::string::npos ? what : what.substr(cut)));
  } catch (const json::out_of_range& e) {
    // Only a number beyond a double; the message quotes it, so find it for a position.
    std::string what = e.what();
    std::string where;
    // For a message quoting '1e999' the position is where that text first occurs in the file;
    // without quotes the line goes out without a position.
    if (auto open = what.find('\''), close = what.rfind('\''); open != std::string::npos && close > open)
      if (size_t at = text.find(what.substr(open + 1, close - open - 1)); at != std::string::npos)
        where = " at " + lineAndColumn(text, at);
    throw ContentError(file + ": malformed JSON" + where + ": a number beyond the range of a double");
  }
}

// Paths in error lines only: each name as an error line may show it.
std::string joinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? shownText(name) : parent + "/" + shownText(name);
}

// `context` says where a template was placed ("scenes/A.json: Yard/Cart: in
// template: "), since its fields are read only once the whole scene is built.
struct PendingFields {
  // Points into the object tree, which must stand until finish() has run.
  Component* component;
  const json* source;  // the component's JSON object
  std::string file;
  std::string objectPath;
  Base base;
  std::string context;
};

// One "set" entry: root is the object that carries it, and the entry's "path" is looked up from
// there.
struct PendingOverride {
  SceneObject* root;
  const json* entry;
  std::string file;
  std::string objectPath;
  Base base;
  std::string context;
};

// object() reads these keys; a new key must be listed here too, or checkKeys refuses the file.
constexpr std::string_view kObjectKeys[] = {"name",     "tag",      "active",   "position", "rotation",
                                            "scale",    "components", "children", "template", "set"};

// The record faults of scene files, worded as "file: path: what" like every other content error.
const JsonRecordWording kSceneWording{
    [](const std::string& where) {
      return JsonRecordError(where, "a scene file holds an object with an \"objects\" array");
    },
    [](const std::string& where, const std::string& key) {
      return JsonRecordError(where, "unknown key " + quote(key));
    }};

// Refuses keys a scene file does not know, as a content error.
void checkKeys(const json& j, const std::string& where, std::span<const std::string_view> known) {
  try {
    // The constructor does the checking and the record itself is dropped; its error becomes a
    // ContentError so that callers have one type to catch.
    JsonRecord(j, where, known, kSceneWording);
  } catch (const JsonRecordError& e) {
    throw ContentError(e.what());
  }
}

// Serves one build: finish() empties the queues, but the counts and the cached templates stay for
// the builder's life.
class Builder {
public:
  Builder(const fs::path& dir, const std::function<void(float)>& progress) : dir_(dir), progress_(progress) {}

  std::unique_ptr<Scene> scene(std::string_view name, const json& doc, const std::string& file) {
    constexpr std::string_view kSceneKeys[] = {"objects"};
    checkKeys(doc, file, kSceneKeys);
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) throw ContentError(file + ": \"objects\" must be an array");
    // The whole scene is counted before the first object is made, and the total also scales the
    // progress of the building step.
    for (auto& o : *it) plan(o, file, "", JsonSceneSource::kMaxObjectNesting);
    total_ = planned_;
    auto out = std::make_unique<Scene>();
    out->name = std::string(name);
    // Points at the live list of roots, which is still filling here; it is complete when finish()
    // reads the fields that may refer to other objects.
    Base base{&out->roots, nullptr};
    for (auto& o : *it) out->roots.push_back(object(o, file, "", base, 0, 1));
    finish();
    return out;
  }

  // `nesting`: the level of the object the template's root becomes.
  std::unique_ptr<SceneObject> templ(std::string_view name, Base outer, int depth, int nesting) {
    const std::string file = "templates/" + std::string(name) + ".json";
    const json& doc = templateDoc(name, depth);
    // Keeps the scene's roots; object() fills in this template's own root as soon as it exists.
    Base base{outer.sceneRoots, nullptr};
    auto root = object(doc, file, "", base, depth, nesting, /*isTemplateRoot=*/true);
    return root;
  }

  // A copy of the template made on its own (World::instantiate), refused as a
  // scene would be when it makes too many objects.
  std::unique_ptr<SceneObject> templateCopy(std::string_view name) {
    if (templateObjects(std::string(name), 0) > JsonSceneSource::kMaxObjects)
      throw ContentError("templates/" + std::string(name) + ".json: " + tooMany());
    auto root = templ(name, Base{}, 0, 1);
    finish();
    return root;
  }

  void finish() {
    size_t done = 0;
    const size_t n = pending_.size() + overrides_.size();
    for (auto& p : pending_) {
      applyFields(p);
      // Fields share the last fifth of the progress: after 512 of 1024 entries it is 0.8 + 0.2 *
      // 0.5 = 0.9.
      if (++done % 256 == 0) report(0.8f + 0.2f * static_cast<float>(done) / static_cast<float>(n));
    }
    // Overrides come after every field so that they win over the values a template sets. Among
    // themselves the queue order decides: a template's own entries are queued before those of the
    // object that places it, so the outermost value stays.
    for (auto& o : overrides_) applyOverride(o);
    pending_.clear();
    overrides_.clear();
    report(1.0f);
  }

private:
  static std::string tooMany() {
    return "the build makes more than " + std::to_string(JsonSceneSource::kMaxObjects) +
           " objects (template copies included)";
  }

  const json& templateDoc(std::string_view name, int depth) {
    // Tested before the cache, so a template that places itself still stops here although its
    // document is already loaded.
    if (depth > JsonSceneSource::kMaxTemplateDepth) throw ContentError("template " + quote(name) + ": templates nest too deep");
    // The name becomes part of a file path below.
    if (!Resources::isSafeName(name)) throw ContentError("template name " + quote(name) + " is not allowed");
    const std::string file = "templates/" + std::string(name) + ".json";
    auto cached = templates_.find(std::string(name));
    if (cached == templates_.end()) {
      std::string text;
      if (std::string why = readFile(dir_ / file, text, JsonSceneSource::kMaxFileBytes); !why.empty())
        throw ContentError(file + ": " + why);
      // The document stays at one address while the builder lives, because queued entries point
      // into it.
      cached = templates_.emplace(std::string(name), std::make_unique<json>(parseJson(text, file))).first;
    }
    if (!cached->second->is_object()) throw ContentError(file + ": a template file holds one object");
    return *cached->second;
  }

  // Counted before anything is built, so a flood of template copies is refused
  // before it fills the memory. Counts stop just beyond the limit; what cannot be
  // counted (a bad template, too deep) is left to the build to report.
  static size_t sum(size_t a, size_t b) { return std::min(a + b, JsonSceneSource::kMaxObjects + 1); }

  // Gives the count of one copy, kept by name: a template with a root and three children counts 4,
  // and placing it ten times adds 40 without walking it again.
  size_t templateObjects(const std::string& name, int depth) {
    if (auto c = templateCounts_.find(name); c != templateCounts_.end()) return c->second;
    const json* doc = nullptr;
    try {
      doc = &templateDoc(name, depth);
    } catch (const ContentError&) {
      return 0;
    }
    templateCounts_[name] = 0;  // a template within itself: the build says so
    const size_t n = objectsIn(*doc, depth, JsonSceneSource::kMaxObjectNesting);
    templateCounts_[name] = n;
    return n;
  }

  size_t objectsIn(const json& o, int depth, int levelsLeft) {
    if (!o.is_object() || levelsLeft == 0) return 0;
    size_t n = 1;
    // The placing object becomes the template's root and is not one more: a template of 4 objects
    // placed with 2 plain children gives 6.
    if (auto t = o.find("template"); t != o.end() && t->is_string()) n = templateObjects(t->get<std::string>(), depth + 1);
    if (auto c = o.find("children"); c != o.end() && c->is_array())
      for (auto& child : *c) n = sum(n, objectsIn(child, depth, levelsLeft - 1));
    return n;
  }

  // Adds the objects `o` will make to the scene's count; the object that passes
  // the limit is named in the error.
  void plan(const json& o, const std::string& file, const std::string& parentPath, int levelsLeft) {
    if (!o.is_object() || levelsLeft == 0) return;
    auto n = o.find("name");
    const std::string path = joinPath(parentPath, n != o.end() && n->is_string() ? n->get<std::string>() : "GameObject");
    auto t = o.find("template");
    const bool copy = t != o.end() && t->is_string();
    // Depth 1 because object() builds a placed template one deeper than the scene's 0.
    planned_ = sum(planned_, copy ? templateObjects(t->get<std::string>(), 1) : 1);
    if (planned_ > JsonSceneSource::kMaxObjects)
      throw ContentError(file + ": " + path + ": " + (copy ? "\"template\": " : "") + tooMany());
    if (auto c = o.find("children"); c != o.end() && c->is_array())
      for (auto& child : *c) plan(child, file, path, levelsLeft - 1);
  }

  void report(float f) {
    if (progress_) progress_(f);
  }

  // `depth`: templates within templates; `nesting`: the object's level, roots at 1.
  std::unique_ptr<SceneObject> object(const json& j, const std::string& file, const std::string& parentPath,
                                      Base base, int depth, int nesting, bool isTemplateRoot = false) {
    if (!j.is_object()) throw ContentError(file + ": " + (parentPath.empty() ? "objects" : parentPath) +
                                           ": an object must be a JSON object");
    std::string name = "GameObject";
    if (auto n = j.find("name"); n != j.end()) {
      if (!n->is_string()) throw ContentError(file + ": " + joinPath(parentPath, "?") + ": \"name\" must be a string");
      name = n->get<std::string>();
    }
    const std::string path = joinPath(parentPath, name);
    auto fail = [&](const std::string& what) -> ContentError { return ContentError(file + ": " + path + ": " + what); };
    checkKeys(j, file + ": " + path, kObjectKeys);

    std::unique_ptr<SceneObject> o;
    if (auto t = j.find("template"); t != j.end()) {
      if (!t->is_string()) throw fail("\"template\" must be a string");
      // Remember where both queues end, so that only the entries this template adds get the prefix
      // below.
      const size_t firstField = pending_.size(), firstOverride = overrides_.size();
      try {
        o = templ(t->get<std::string>(), base, depth + 1, nesting);
      } catch (const ContentError& e) {
        throw fail(std::string("in template: ") + e.what());
      }
      const std::string placed = file + ": " + path + ": in template: ";
      // Prefixes go in front from the inside out, so with nested templates the outermost placement
      // is read first in the error line.
      for (size_t i = firstField; i < pending_.size(); ++i) pending_[i].context.insert(0, placed);
      for (size_t i = firstOverride; i < overrides_.size(); ++i) overrides_[i].context.insert(0, placed);
      // Without a name of its own the placement keeps the template root's name; "GameObject" then
      // appears only in the path of error lines.
      if (j.contains("name")) o->setName(name);
    } else {
      o = std::make_unique<SceneObject>(name);
    }
    // Set before components, children and "set" entries are handled, because each queued entry
    // takes its own copy of base.
    if (isTemplateRoot) base.templateRoot = o.get();
    if (++built_ > JsonSceneSource::kMaxObjects) throw fail(tooMany());  // what the count could not foresee
    if (total_ && built_ % 256 == 0) report(0.8f * static_cast<float>(built_) / static_cast<float>(total_));

    // On a placement, tag, active and the transform values replace what the template set, as the
    // template is already built by now; keys left out leave its values alone.
    if (auto v = j.find("tag"); v != j.end()) {
      if (!v->is_string()) throw fail("\"tag\" must be a string");
      o->setTag(v->get<std::string>());
    }
    if (auto v = j.find("active"); v != j.end()) {
      if (!v->is_boolean()) throw fail("\"active\" must be a bool");
      o->setActive(v->get<bool>());
    }
    LoadRefs none(base);
    auto vec3 = [&](const char* key, auto apply) {
      auto v = j.find(key);
      if (v == j.end()) return;
      glm::vec3 out;
      try {
        Codec<glm::vec3>::read(out, *v, none);
      } catch (const FieldError& e) {
        throw fail(std::string("\"") + key + "\": " + e.what());
      }
      apply(out);
    };
    vec3("position", [&](glm::vec3 p) { o->transform().setLocalPosition(p); });
    vec3("rotation", [&](glm::vec3 r) { o->transform().setLocalEulerAngles(r); });
    vec3("scale", [&](glm::vec3 s) { o->transform().setLocalScale(s); });

    if (auto cs = j.find("components"); cs != j.end()) {
      if (!cs->is_array()) throw fail("\"components\" must be an array");
      for (auto& c : *cs) component(*o, c, file, path, base);
    }
    if (auto ch = j.find("children"); ch != j.end()) {
      if (!ch->is_array()) throw fail("\"children\" must be an array");
      // Stops the recursion before a child is built; an empty array at the deepest level is
      // accepted.
      if (!ch->empty() && nesting >= JsonSceneSource::kMaxObjectNesting)
        throw fail("\"children\": objects nest deeper than " + std::to_string(JsonSceneSource::kMaxObjectNesting) +
                   " levels (templates included)");
      for (auto& c : *ch) o->addChild(object(c, file, path, base, depth, nesting + 1));
    }
    if (auto s = j.find("set"); s != j.end()) {
      if (!s->is_array()) throw fail("\"set\" must be an array");
      // Queued after the children, so this object's entries are applied later than any the
      // children queued and win where both set the same field.
      for (auto& e : *s) overrides_.push_back({o.get(), &e, file, path, base, {}});
    }
    return o;
  }

  void component(SceneObject& o, const json& c, const std::string& file, const std::string& path, Base base) {
    auto fail = [&](const std::string& what) -> ContentError { return ContentError(file + ": " + path + ": " + what); };
    if (!c.is_object()) throw fail("a component must be a JSON object");
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) throw fail("a component needs a \"type\" string");
    const std::string type = t->get<std::string>();
    const TypeInfo* info = Registry::global().find(type);
    // A registered type may lack a factory or not be a component, and neither can be added to an
    // object.
    if (!info || !info->factory || !info->isA(Component::staticType())) throw fail("unknown component " + quote(type));
    Component& comp = o.addComponent(*info);
    if (auto e = c.find("enabled"); e != c.end()) {
      if (!e->is_boolean()) throw fail(type + ".enabled: expected a bool");
      comp.setEnabled(e->get<bool>());
    }
    // The component exists now, but its values wait because they may refer to objects not built
    // yet.
    pending_.push_back({&comp, &c, file, path, base, {}});
  }

  void applyFields(const PendingFields& p) {
    const TypeInfo& info = p.component->type();
    LoadRefs refs(p.base);
    for (auto& [key, value] : p.source->items()) {
      // component() has used these two already; they are not fields.
      if (key == "type" || key == "enabled") continue;
      const FieldInfo* f = info.field(key);
      auto fail = [&](const std::string& what) {
        return ContentError(p.context + p.file + ": " + p.objectPath + ": " + info.name + "." + shownText(key) + ": " +
                            what);
      };
      if (!f) throw fail("unknown field");
      try {
        f->read(*p.component, value, refs);
      } catch (const FieldError& e) {
        throw fail(e.what());
      }
    }
  }

  void applyOverride(const PendingOverride& p) {
    auto fail = [&](const std::string& what) -> ContentError {
      return ContentError(p.context + p.file + ": " + p.objectPath + ": set: " + what);
    };
    const json& e = *p.entry;
    if (!e.is_object() || !e.contains("component") || !e.contains("field") || !e.contains("value"))
      throw fail("each entry needs \"component\", \"field\" and \"value\" (and optionally \"path\")");
    SceneObject* target = p.root;
    std::string where = p.objectPath;
    // A missing or empty path means the object that carries "set"; a path of another type goes on
    // to the error below.
    if (auto pa = e.find("path"); pa != e.end() && !(pa->is_string() && pa->get<std::string>().empty())) {
      if (!pa->is_string()) throw fail("\"path\" must be a string");
      target = p.root->find(pa->get<std::string>());
      where = joinPath(p.objectPath, pa->get<std::string>());
      if (!target) throw fail("no object at '" + where + "'");
    }
    if (!e["component"].is_string() || !e["field"].is_string()) throw fail("\"component\" and \"field\" must be strings");
    const std::string type = e["component"].get<std::string>();
    const std::string field = e["field"].get<std::string>();
    // The transform is reached through its own accessor, so a "set" entry can name it like a
    // component.
    Object* comp = type == "Transform" ? static_cast<Object*>(&target->transform()) : target->getComponent(type);
    if (!comp) throw ContentError(p.context + p.file + ": " + where + ": set: no component " + quote(type));
    const FieldInfo* f = comp->type().field(field);
    const std::string at = p.context + p.file + ": " + where + ": " + shownText(type) + "." + shownText(field) + ": ";
    if (!f) throw ContentError(at + "unknown field");
    LoadRefs refs(p.base);
    try {
      f->read(*comp, e["value"], refs);
    } catch (const FieldError& err) {
      throw ContentError(at + err.what());
    }
  }

  // Both references must outlive the builder; callers keep them as members or locals of the call.
  const fs::path& dir_;
  const std::function<void(float)>& progress_;
  std::unordered_map<std::string, std::unique_ptr<json>> templates_;
  std::vector<PendingFields> pending_;
  std::vector<PendingOverride> overrides_;
  std::unordered_map<std::string, size_t> templateCounts_;
  size_t planned_ = 0;
  // Stays 0 for a template built on its own, which turns off object()'s progress and its division
  // by this number.
  size_t total_ = 0;
  size_t built_ = 0;
};

}  // namespace

// Reads the list of scenes the source may build. On failure it logs and leaves the list empty, so
// build() refuses every name.
JsonSceneSource::JsonSceneSource(fs::path contentDir) : dir_(std::move(contentDir)) {
  std::string text;
  const std::string file = (dir_ / "build.json").string();
  if (std::string why = readFile(dir_ / "build.json", text, kMaxFileBytes); !why.empty()) {
    logError(Module::Content, file + ": " + (why == "cannot read the file" ? "cannot read the build list" : why));
    return;
  }
  try {
    json doc = parseJson(text, file);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
      throw ContentError(file + ": expected {\"scenes\": [names...]}");
    for (auto& s : doc["scenes"]) {
      if (!s.is_string() || !Resources::isSafeName(s.get<std::string>()))
        throw ContentError(file + ": scene names must be plain names");
      buildOrder_.push_back(s.get<std::string>());
    }
  } catch (const ContentError& e) {
    // Names ahead of the bad one were already added; a faulty list counts as none.
    buildOrder_.clear();
    logError(Module::Content, errorLine(e.what()));
  }
}

std::unique_ptr<Scene> JsonSceneSource::build(std::string_view name, const std::function<void(float)>& progress,
                                              std::string& error) {
  // Listed names passed the name check in the constructor, so only such a name goes into the path
  // below.
  if (std::find(buildOrder_.begin(), buildOrder_.end(), name) == buildOrder_.end()) {
    error = "scene '" + shownText(name) + "' is not in the build list";
    return nullptr;
  }
  std::string file = "scenes/" + std::string(name) + ".json";
  std::string text;
  if (std::string why = readFile(dir_ / file, text, JsonSceneSource::kMaxFileBytes); !why.empty()) {
    error = file + ": " + why;
    return nullptr;
  }
  return buildFromText(name, text, file, progress, error);
}

std::unique_ptr<Scene> JsonSceneSource::buildFromText(std::string_view sceneName, const std::string& text,
                                                      const std::string& file,
                                                      const std::function<void(float)>& progress, std::string& error) {
  // Progress never falls back when the document reader starts over.
  float shown = 0.0f;
  std::function<void(float)> rising;
  // rising stays empty without a progress callback, which report() tests for. If the streamed
  // reader got to 0.6 before giving up, the Builder's reports are held back until they pass 0.6.
  if (progress)
    rising = [&](float f) {
      if (f <= shown) return;
      shown = f;
      progress(f);
    };
  // A null scene carries no message here: the document reader starts afresh and words the error if
  // the text is at fault.
  if (streamed_)
    if (auto scene = buildStreamedScene(sceneName, text, dir_, rising)) return scene;
  try {
    json doc = parseJson(text, file);
    Builder b(dir_, rising);
    return b.scene(sceneName, doc, file);
  } catch (const ContentError& e) {
    error = errorLine(e.what());
  } catch (const std::exception& e) {
    error = errorLine(file + ": " + e.what());
  }
  return nullptr;
}

std::unique_ptr<SceneObject> JsonSceneSource::buildTemplate(std::string_view name, std::string& error) {
  // The builder keeps a reference to the callback, so an empty one needs a name that outlives it.
  std::function<void(float)> none;
  try {
    Builder b(dir_, none);
    return b.templateCopy(name);
  } catch (const ContentError& e) {
    error = errorLine(e.what());
  } catch (const std::exception& e) {
    error = errorLine(std::string(name) + ": " + e.what());
  }
  return nullptr;
}

}  // namespace hv
