/*
 * Builds a Scene straight from its JSON text in one forward pass, without a document for the whole
 * file. A StreamBuilder moves a Cursor through the text and makes objects as their keys arrive,
 * opening template files on the way; component bodies and set lists are cut out as spans, parsed
 * on their own and queued. Once the objects exist, finish() reads the queued fields and then the
 * overrides, so object paths can reach objects that come later in the text. Whatever the pass
 * cannot take throws GiveUp, which buildStreamedScene turns into a null result.
 */
#include "engine/content/streamed_scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/json_nesting.h"
#include "engine/content/json_scene_source.h"
#include "engine/content/load_refs.h"
#include "engine/core/reflect.h"
#include "engine/services/resources.h"

namespace hv {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Leaves the streamed build for the document reader; never escapes this file.
struct GiveUp {};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A position in text it does not own. The value readers skip leading whitespace, leave p just past
// what they took and throw GiveUp on a mismatch, so callers need no error checks. Returned views
// point into the text and are valid only as long as it is.
struct Cursor {
  const char* p;
  const char* end;

  void ws() {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
  }
  bool at(char c) {
    ws();
    return p < end && *p == c;
  }
  // On a mismatch only whitespace has been passed, so the caller can go on to try another
  // character.
  bool take(char c) {
    if (!at(c)) return false;
    ++p;
    return true;
  }
  void expect(char c) {
    if (!take(c)) throw GiveUp{};
  }

  // Printable ASCII without escapes: what names, tags and keys are in practice.
  // Anything else (escapes, UTF-8 to validate) goes to the document reader.
  std::string_view plainString() {
    expect('"');
    const char* s = p;
    while (p < end && *p != '"') {
      const auto c = static_cast<unsigned char>(*p);
      if (c == '\\' || c < 0x20 || c >= 0x80) throw GiveUp{};
      ++p;
    }
    if (p == end) throw GiveUp{};
    // The length is taken before p steps over the closing quote, so the view holds neither quote.
    return {s, static_cast<size_t>(p++ - s)};
  }

  // Only the letters are checked: after "truex" the cursor stands on the x, and the caller's next
  // expect fails there.
  bool boolean() {
    ws();
    if (end - p >= 4 && std::string_view(p, 4) == "true") {
      p += 4;
      return true;
    }
    if (end - p >= 5 && std::string_view(p, 5) == "false") {
      p += 5;
      return false;
    }
    throw GiveUp{};
  }

  // A JSON number as a float field reads it from the document: integers
  // converted from 64 bits, others from the nearest double, within a float's range.
  float number() {
    ws();
    const char* s = p;
    if (p < end && *p == '-') ++p;
    const char* digits = p;
    // A leading zero ends the integer part, as JSON demands: "012" leaves "12" unread and the
    // caller's next check gives up.
    if (p < end && *p == '0') {
      ++p;
    } else if (p < end && *p >= '1' && *p <= '9') {
      while (p < end && isDigit(*p)) ++p;
    } else {
      throw GiveUp{};
    }
    bool integral = true;
    if (p < end && *p == '.') {
      integral = false;
      const char* f = ++p;
      while (p < end && isDigit(*p)) ++p;
      if (p == f) throw GiveUp{};
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
      integral = false;
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      const char* e = p;
      while (p < end && isDigit(*p)) ++p;
      if (p == e) throw GiveUp{};
    }
    if (integral) {
      // Eighteen digits always fit int64_t, whose largest value has nineteen, so the conversion
      // below cannot overflow.
      if (p - digits > 18) throw GiveUp{};  // the document would hold it as unsigned or double
      int64_t v = 0;
      if (std::from_chars(s, p, v).ec != std::errc()) throw GiveUp{};
      return static_cast<float>(v);
    }
    double d = 0;
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it gives up here
    // instead of overflowing in the cast.
    if (std::from_chars(s, p, d).ec != std::errc() || !(std::fabs(d) <= std::numeric_limits<float>::max()))
      throw GiveUp{};
    return static_cast<float>(d);
  }

  glm::vec3 vec3() {
    expect('[');
    glm::vec3 v;
    v.x = number();
    expect(',');
    v.y = number();
    expect(',');
    v.z = number();
    expect(']');
    return v;
  }

  // Past one array or object; the document parser checks what lies inside.
  // Nesting is bounded by the check made before reading.
  std::string_view span() {
    ws();
    const char* s = p;
    if (p == end || (*p != '{' && *p != '[')) throw GiveUp{};
    // Brackets inside strings are not counted, so {"a":"}"} ends at its last brace, and an escape
    // is passed as a pair so that \" does not end a string. The two kinds of bracket are not told
    // apart: [} also returns to depth 0, and parseSpan then refuses it.
    int depth = 0;
    do {
      if (p == end) throw GiveUp{};
      const char c = *p++;
      if (c == '"') {
        while (true) {
          if (p == end) throw GiveUp{};
          if (*p == '\\') {
            if (end - p < 2) throw GiveUp{};
            p += 2;
          } else if (*p++ == '"') {
            break;
          }
        }
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
    } while (depth > 0);
    return {s, static_cast<size_t>(p - s)};
  }

  // Past any value; what lies inside is checked when the object is built.
  void skipValue() {
    ws();
    if (p == end) throw GiveUp{};
    if (*p == '{' || *p == '[') {
      span();
    } else if (*p == '"') {
      ++p;
      while (true) {
        if (p == end) throw GiveUp{};
        if (*p == '\\') {
          if (end - p < 2) throw GiveUp{};
          p += 2;
        } else if (*p++ == '"') {
          break;
        }
      }
    } else {
      // A number or literal runs to the next separator unchecked. An empty run means there is no
      // value at all, as in "a":, and gives up.
      const char* s = p;
      while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
        ++p;
      if (p == s) throw GiveUp{};
    }
  }

  void atEnd() {
    ws();
    if (p != end) throw GiveUp{};
  }
};

json parseSpan(std::string_view s) {
  json j = json::parse(s.begin(), s.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) throw GiveUp{};
  return j;
}

// One bit for each key, so that a single unsigned can record which keys an object has had.
enum Key : unsigned {
  kName = 1,
  kTag = 2,
  kActive = 4,
  kPosition = 8,
  kRotation = 16,
  kScale = 32,
  kComponents = 64,
  kChildren = 128,
  kTemplate = 256,
  kSet = 512,
};

// Returns 0 for an unknown key, which object() answers by giving up.
unsigned keyOf(std::string_view k) {
  switch (k.size()) {
    case 3: return k == "tag" ? kTag : k == "set" ? kSet : 0;
    case 4: return k == "name" ? kName : 0;
    case 5: return k == "scale" ? kScale : 0;
    case 6: return k == "active" ? kActive : 0;
    case 8: return k == "position" ? kPosition : k == "rotation" ? kRotation : k == "children" ? kChildren
                 : k == "template" ? kTemplate : 0;
    case 10: return k == "components" ? kComponents : 0;
    default: return 0;
  }
}

// A component whose fields are still to be read. The source points into parsed_, and the base is
// the one in force where the component was written, so a template's paths start at that copy's own
// root.
struct Pending {
  Component* component;
  const json* source;
  Base base;
};

// One entry of a set list. The root is the object carrying the list, from which the entry's path
// is searched; the base resolves object paths inside the value.
struct PendingOverride {
  SceneObject* root;
  const json* entry;
  Base base;
};

// Serves one build only: counters, caches and queues are never reset. The folder, the progress
// function and the scene text are held by reference and must outlive it.
class StreamBuilder {
public:
  StreamBuilder(const fs::path& dir, const std::function<void(float)>& progress) : dir_(dir), progress_(progress) {}

  std::unique_ptr<Scene> scene(std::string_view name, std::string_view text) {
    Cursor c{text.data(), text.data() + text.size()};
    main_ = &c;
    begin_ = c.p;
    // At least 1, because progress is divided by it.
    size_ = std::max<size_t>(text.size(), 1);
    auto out = std::make_unique<Scene>();
    out->name = std::string(name);
    // Many template copies are counted before anything is built, so a flood of
    // them is refused at once (by the document reader, which says so). A few are
    // not worth the skim: the count of built objects still stops them at the limit.
    if (templateKeys(text) > kSkimAfterCopies && objectsIn(text) > JsonSceneSource::kMaxObjects) throw GiveUp{};
    bool objects = false;
    c.expect('{');
    if (!c.take('}')) {
      do {
        if (c.plainString() != "objects" || objects) throw GiveUp{};
        objects = true;
        c.expect(':');
        c.expect('[');
        // Points at the vector still being filled; that works because paths are resolved only in
        // finish(), when the roots are complete.
        Base base{&out->roots, nullptr};
        if (!c.take(']')) {
          do out->roots.push_back(object(c, base, 0, 1, false));
          while (c.take(','));
          c.expect(']');
        }
      } while (c.take(','));
      c.expect('}');
    }
    if (!objects) throw GiveUp{};
    c.atEnd();
    finish();
    return out;
  }

private:
  // `depth`: templates within templates; `nesting`: the object's level, roots at 1.
  // Keys apply as they arrive; the object is made at the first key that needs it,
  // so the template must come before components, children and set, and those
  // three in that order (the document reader's order of fields and overrides).
  std::unique_ptr<SceneObject> object(Cursor& c, Base base, int depth, int nesting, bool isTemplateRoot) {
    c.expect('{');
    unsigned seen = 0;
    std::string_view name, tag, templateName;
    bool active = true;
    glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
    std::unique_ptr<SceneObject> o;
    auto make = [&] {
      // The template's own keys were applied while templ() built it, so only keys seen here
      // replace them: a template with scale 2 keeps it unless this object has a scale too.
      if (seen & kTemplate) {
        o = templ(templateName, base, depth + 1, nesting);
        if (seen & kName) o->setName(std::string(name));
      } else {
        o = std::make_unique<SceneObject>(seen & kName ? std::string(name) : std::string("GameObject"));
      }
      // Set before any component or child is read, since they copy base into their queue entries
      // or pass it down.
      if (isTemplateRoot) base.templateRoot = o.get();
      if (++built_ > JsonSceneSource::kMaxObjects) throw GiveUp{};
      // Measured on the scene's own cursor, not on a template's, so the value never runs backwards
      // while templates are read. Building takes the first 0.8 of the range.
      if (built_ % 256 == 0) report(0.8f * static_cast<float>(main_->p - begin_) / static_cast<float>(size_));
      if (seen & kTag) o->setTag(std::string(tag));
      if (seen & kActive) o->setActive(active);
      if (seen & kPosition) o->transform().setLocalPosition(position);
      if (seen & kRotation) o->transform().setLocalEulerAngles(rotation);
      if (seen & kScale) o->transform().setLocalScale(scale);
    };
    if (!c.take('}')) {
      do {
        const unsigned key = keyOf(c.plainString());
        c.expect(':');
        if (!key || (seen & key)) throw GiveUp{};
        if ((key == kTemplate && o) || (key == kComponents && (seen & (kChildren | kSet))) ||
            (key == kChildren && (seen & kSet)))
          throw GiveUp{};
        seen |= key;
        switch (key) {
          case kName:
            name = c.plainString();
            // Once the object is made the stored values are not read again, so a key arriving
            // later must be set on it directly. The same holds for the cases below.
            if (o) o->setName(std::string(name));
            break;
          case kTag:
            tag = c.plainString();
            if (o) o->setTag(std::string(tag));
            break;
          case kActive:
            active = c.boolean();
            if (o) o->setActive(active);
            break;
          case kPosition:
            position = c.vec3();
            if (o) o->transform().setLocalPosition(position);
            break;
          case kRotation:
            rotation = c.vec3();
            if (o) o->transform().setLocalEulerAngles(rotation);
            break;
          case kScale:
            scale = c.vec3();
            if (o) o->transform().setLocalScale(scale);
            break;
          case kTemplate:
            templateName = c.plainString();
            break;
          case kComponents:
            if (!o) make();
            components(c, *o, base);
            break;
          case kChildren:
            if (!o) make();
            children(c, *o, base, depth, nesting);
            break;
          case kSet:
            if (!o) make();
            overrides(c, *o, base);
            break;
        }
      } while (c.take(','));
      c.expect('}');
    }
    // An object without components, children or set, such as {"name": "A"}, is made only here,
    // when all its keys are known.
    if (!o) make();
    return o;
  }

  void children(Cursor& c, SceneObject& o, Base base, int depth, int nesting) {
    c.expect('[');
    if (c.take(']')) return;
    // An empty list has already returned, so an object at level 100 may have "children": [] but no
    // child.
    if (nesting >= JsonSceneSource::kMaxObjectNesting) throw GiveUp{};
    do o.addChild(object(c, base, depth, nesting + 1, false));
    while (c.take(','));
    c.expect(']');
  }

  void components(Cursor& c, SceneObject& o, Base base) {
    c.expect('[');
    if (c.take(']')) return;
    do {
      if (!c.at('{')) throw GiveUp{};
      // The reference stays good as more bodies are parsed, because an unordered_map does not move
      // its elements.
      const json& j = parsed(c.span());
      auto t = j.find("type");
      if (t == j.end() || !t->is_string()) throw GiveUp{};
      const TypeInfo* info = Registry::global().find(t->get_ref<const std::string&>());
      if (!info || !info->factory || !info->isA(Component::staticType())) throw GiveUp{};
      Component& comp = o.addComponent(*info);
      if (auto e = j.find("enabled"); e != j.end()) {
        if (!e->is_boolean()) throw GiveUp{};
        comp.setEnabled(e->get<bool>());
      }
      // Fields wait for finish(), since they may name objects further on in the text.
      pending_.push_back({&comp, &j, base});
    } while (c.take(','));
    c.expect(']');
  }

  void overrides(Cursor& c, SceneObject& o, Base base) {
    if (!c.at('[')) throw GiveUp{};
    const json& list = parsed(c.span());
    // A template's own set entries are queued while make() builds it, before those of the object
    // using it. The outer entry is therefore applied last and wins.
    for (const json& e : list) overrides_.push_back({&o, &e, base});
  }

  static constexpr size_t kSkimAfterCopies = 100;

  // Counts the quoted word wherever it stands, string values included, and stops at 101, as the
  // result only decides whether to skim. The step of 10 is the length of the word with its quotes.
  static size_t templateKeys(std::string_view text) {
    size_t n = 0;
    for (size_t at = text.find("\"template\""); at != std::string_view::npos && n <= kSkimAfterCopies;
         at = text.find("\"template\"", at + 10))
      ++n;
    return n;
  }

  // Holds a total at 100,001, just enough to show that the limit is passed, so repeated adding
  // cannot overflow.
  static size_t sum(size_t a, size_t b) { return std::min(a + b, JsonSceneSource::kMaxObjects + 1); }

  size_t objectsIn(std::string_view text) {
    Cursor c{text.data(), text.data() + text.size()};
    size_t n = 0;
    c.expect('{');
    if (c.plainString() != "objects") throw GiveUp{};
    c.expect(':');
    c.expect('[');
    if (!c.take(']')) {
      do {
        n = sum(n, objectsIn(c, 0, JsonSceneSource::kMaxObjectNesting));
        if (n > JsonSceneSource::kMaxObjects) return n;
      } while (c.take(','));
      c.expect(']');
    }
    return n;
  }

  // Returns the number of objects this one brings, itself included, building nothing. Values of
  // other keys are skipped, and levelsLeft bounds the recursion.
  size_t objectsIn(Cursor& c, int depth, int levelsLeft) {
    if (levelsLeft == 0) throw GiveUp{};
    c.expect('{');
    size_t self = 1, below = 0;
    if (!c.take('}')) {
      do {
        const std::string_view key = c.plainString();
        c.expect(':');
        if (key == "template" && c.at('"')) {
          // The template's root becomes this object, so its count replaces the 1 instead of adding
          // to it: a template of 5 objects with 2 children added here gives 7.
          self = templateObjects(c.plainString(), depth + 1);
        } else if (key == "children" && c.at('[')) {
          c.expect('[');
          if (!c.take(']')) {
            do below = sum(below, objectsIn(c, depth, levelsLeft - 1));
            while (c.take(','));
            c.expect(']');
          }
        } else {
          c.skipValue();
        }
      } while (c.take(','));
      c.expect('}');
    }
    return sum(self, below);
  }

  // Each template is counted once and the number reused, so many copies cost one reading.
  size_t templateObjects(std::string_view name, int depth) {
    if (depth > JsonSceneSource::kMaxTemplateDepth || !Resources::isSafeName(name)) throw GiveUp{};
    if (auto it = templateCounts_.find(name); it != templateCounts_.end()) {
      if (it->second == 0) throw GiveUp{};  // a template within itself
      return it->second;
    }
    const std::string& text = templateText(name);
    // The 0 must be in place before the count starts, so that a template reaching itself finds it.
    // A finished count is at least 1 and cannot be mistaken for it.
    templateCounts_.emplace(std::string(name), 0);
    Cursor c{text.data(), text.data() + text.size()};
    // Levels start afresh because the count is shared by uses at different levels; the build
    // itself carries nesting through templates.
    const size_t count = objectsIn(c, depth, JsonSceneSource::kMaxObjectNesting);
    templateCounts_[std::string(name)] = count;
    return count;
  }

  // Component bodies and set lists as JSON, each parsed once however often its
  // template is copied (the text of a template stays put for the build).
  const json& parsed(std::string_view span) {
    // The key is the address where the span starts, which identifies it because the texts stay in
    // memory and unchanged during the build.
    auto [it, added] = parsed_.try_emplace(span.data());
    if (added) {
      try {
        it->second = parseSpan(span);
      } catch (...) {
        // Without this a failed parse would leave a null value that a later lookup takes for a
        // parsed one.
        parsed_.erase(it);
        throw;
      }
    }
    return it->second;
  }

  std::unique_ptr<SceneObject> templ(std::string_view name, Base outer, int depth, int nesting) {
    if (depth > JsonSceneSource::kMaxTemplateDepth || !Resources::isSafeName(name)) throw GiveUp{};
    const std::string& text = templateText(name);
    Cursor c{text.data(), text.data() + text.size()};
    // The root takes the level of the object using the template, so nesting adds up across files.
    // The template root in the new Base stays null until object() has made it.
    auto root = object(c, Base{outer.sceneRoots, nullptr}, depth, nesting, true);
    c.atEnd();
    return root;
  }

  // Callers check the name first, as it becomes part of a path. The nesting check belongs here
  // because object() recurses and span() hands its text to the parser.
  const std::string& templateText(std::string_view name) {
    auto it = templates_.find(name);
    if (it != templates_.end()) return it->second;
    std::string text;
    if (!readFile(dir_ / ("templates/" + std::string(name) + ".json"), text, JsonSceneSource::kMaxFileBytes).empty() ||
        nestingBeyond(text, JsonSceneSource::kMaxJsonNesting) != std::string::npos)
      throw GiveUp{};
    return templates_.emplace(std::string(name), std::move(text)).first->second;
  }

  // Fields come before overrides, otherwise a component's own values would overwrite what a set
  // list changed.
  void finish() {
    size_t done = 0;
    const size_t n = pending_.size() + overrides_.size();
    for (auto& p : pending_) {
      applyFields(p);
      // Fields share the last 0.2: with 1024 entries queued, the first report gives 0.8 + 0.2 *
      // 256 / 1024 = 0.85.
      if (++done % 256 == 0) report(0.8f + 0.2f * static_cast<float>(done) / static_cast<float>(n));
    }
    for (auto& o : overrides_) applyOverride(o);
    report(1.0f);
  }

  static void applyFields(const Pending& p) {
    const TypeInfo& info = p.component->type();
    LoadRefs refs(p.base);
    for (auto& [key, value] : p.source->items()) {
      // Both keys were already used by components() and are not looked up as fields.
      if (key == "type" || key == "enabled") continue;
      const FieldInfo* f = info.field(key);
      if (!f) throw GiveUp{};
      f->read(*p.component, value, refs);
    }
  }

  static void applyOverride(const PendingOverride& p) {
    const json& e = *p.entry;
    if (!e.is_object()) throw GiveUp{};
    auto component = e.find("component"), field = e.find("field"), value = e.find("value");
    if (component == e.end() || field == e.end() || value == e.end() || !component->is_string() ||
        !field->is_string())
      throw GiveUp{};
    SceneObject* target = p.root;
    // A missing or empty path means the root itself; a path of another type, null included, gives
    // up.
    if (auto path = e.find("path"); path != e.end() && !(path->is_string() && path->get_ref<const std::string&>().empty())) {
      if (!path->is_string()) throw GiveUp{};
      target = p.root->find(path->get_ref<const std::string&>());
      if (!target) throw GiveUp{};
    }
    const std::string& type = component->get_ref<const std::string&>();
    // The transform is reached through its own accessor, not through the component lookup.
    Object* comp = type == "Transform" ? static_cast<Object*>(&target->transform()) : target->getComponent(type);
    if (!comp) throw GiveUp{};
    const FieldInfo* f = comp->type().field(field->get_ref<const std::string&>());
    if (!f) throw GiveUp{};
    LoadRefs refs(p.base);
    f->read(*comp, *value, refs);
  }

  void report(float f) {
    if (progress_) progress_(f);
  }

  // Lets the maps be searched with a string_view, without making a std::string for each lookup.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  const fs::path& dir_;
  const std::function<void(float)>& progress_;
  const Cursor* main_ = nullptr;
  const char* begin_ = nullptr;
  size_t size_ = 1;
  size_t built_ = 0;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> templates_;
  std::vector<Pending> pending_;
  std::unordered_map<const char*, json> parsed_;
  std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> templateCounts_;  // 0 while counted
  std::vector<PendingOverride> overrides_;
};

}  // namespace

// Returns null for any failure, and the partly built scene is freed on the way out. Pass
// nestingChecked only when this same text has passed the nesting check, since the recursion relies
// on that bound.
std::unique_ptr<Scene> buildStreamedScene(std::string_view sceneName, std::string_view text, const fs::path& contentDir,
                                          const std::function<void(float)>& progress, bool nestingChecked) {
  if (!nestingChecked && nestingBeyond(text, JsonSceneSource::kMaxJsonNesting) != std::string_view::npos)
    return nullptr;
  try {
    StreamBuilder b(contentDir, progress);
    return b.scene(sceneName, text);
  } catch (...) {
    // A fault or a shape left to the document reader; it builds again and says why.
    return nullptr;
  }
}

}  // namespace hv
