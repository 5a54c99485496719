/*
 * Reads typed values from a parsed JSON document by dotted path. The optional and Require getters
 * pass a fallback and a flag to a shared Read function, which finds the value through Lookup,
 * checks its type and converts it. The document, file name and first error sit in one Shared block
 * that child readers also hold, so an error found in a child shows in the root's Ok. Errors do not
 * stop the reading: a failed read returns a fallback or an empty result, so callers must check Ok
 * before relying on the values.
 */
#include "platform/content/ContentReader.h"

#include <cmath>
#include <limits>

namespace fl {
namespace {

std::string Describe(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  // The integer test must come before is_number, which is true for integers too.
  if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return "an unknown value";
}

// Checks the value after narrowing it to float, the type the readers return: 1e39 is finite as a
// double but too large for a float, so it is refused.
bool IsFloat(const nlohmann::json& j) {
  return j.is_number() && std::isfinite(static_cast<float>(j.get<double>()));
}

}  // namespace

// Readers keep raw pointers into root, so it must not be changed after construction; the shared
// ownership keeps it alive as long as any reader.
struct ContentReader::Shared {
  std::string file;
  nlohmann::json root;
  std::string error;
};

ContentReader::ContentReader(std::string file, nlohmann::json json)
    : shared_(std::make_shared<Shared>(Shared{std::move(file), std::move(json), {}})) {
  // Points into the heap block, not into this object, so the pointer stays valid when the reader
  // is copied or moved.
  node_ = &shared_->root;
}

// A null node is allowed and stands for an absent object: lookups in it find nothing.
ContentReader::ContentReader(std::shared_ptr<Shared> shared, const nlohmann::json* node, std::string prefix)
    : shared_(std::move(shared)), node_(node), prefix_(std::move(prefix)) {}

bool ContentReader::Ok() const { return shared_->error.empty(); }
const std::string& ContentReader::Error() const { return shared_->error; }
const std::string& ContentReader::File() const { return shared_->file; }

// Joins prefix and field with a dot only when both are non-empty: "levels[2]" and "name" give
// "levels[2].name".
std::string ContentReader::FullPath(std::string_view field) const {
  if (prefix_.empty()) return std::string(field);
  if (field.empty()) return prefix_;
  return prefix_ + "." + std::string(field);
}

void ContentReader::Fail(std::string_view path, const std::string& message) const {
  // The first error wins, so follow-on errors cannot hide the cause. Writing from a const method
  // works because const covers the pointer, not the block it points to.
  if (!shared_->error.empty()) return;
  if (path.empty())
    shared_->error = shared_->file + ": " + message;
  else
    shared_->error = shared_->file + ": field \"" + std::string(path) + "\": " + message;
}

void ContentReader::Mismatch(std::string_view field, const char* expected,
                             const nlohmann::json& found) const {
  Fail(FullPath(field), std::string("expected ") + expected + ", found " + Describe(found));
}

// Walks the path one part at a time: for "a.b" it looks up "a" in this node, then "b" in the
// result. A null node skips the loop and counts as missing, with no error recorded here.
const nlohmann::json* ContentReader::Find(std::string_view field) const {
  const nlohmann::json* current = node_;
  std::size_t start = 0;
  while (current) {
    std::size_t dot = field.find('.', start);
    std::string_view part = field.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!current->is_object()) {
      // Names the step that is not an object, without the dot after it: if "a" is a number,
      // reading "a.b" reports "a". At the first part the path is this reader's own prefix.
      Fail(FullPath(field.substr(0, start == 0 ? 0 : start - 1)),
           "expected an object, found " + Describe(*current));
      return nullptr;
    }
    auto it = current->find(part);
    if (it == current->end()) return nullptr;
    current = &*it;
    if (dot == std::string_view::npos) return current;
    start = dot + 1;
  }
  return nullptr;
}

const nlohmann::json* ContentReader::Lookup(std::string_view field, bool required,
                                            const char* expected) const {
  const nlohmann::json* value = Find(field);
  // If Find already recorded a step that is not an object, this message is dropped, since the
  // first error is kept.
  if (!value && required) Fail(FullPath(field), std::string("missing, expected ") + expected);
  return value;
}

// Walks like Find but records nothing, even when a step is not an object. A field holding null
// counts as present, though the typed readers then refuse it.
bool ContentReader::Has(std::string_view field) const {
  const nlohmann::json* current = node_;
  std::size_t start = 0;
  while (current && current->is_object()) {
    std::size_t dot = field.find('.', start);
    std::string_view part = field.substr(start, dot == std::string_view::npos ? dot : dot - start);
    auto it = current->find(part);
    if (it == current->end()) return false;
    if (dot == std::string_view::npos) return true;
    current = &*it;
    start = dot + 1;
  }
  return false;
}

float ContentReader::ReadFloat(std::string_view field, float fallback, bool required) const {
  const auto* v = Lookup(field, required, "a number");
  if (!v) return fallback;
  if (!IsFloat(*v)) {
    Mismatch(field, "a number", *v);
    return fallback;
  }
  return v->get<float>();
}

int ContentReader::ReadInt(std::string_view field, int fallback, bool required) const {
  const auto* v = Lookup(field, required, "an integer");
  if (!v) return fallback;
  if (!v->is_number()) {
    Mismatch(field, "an integer", *v);
    return fallback;
  }
  double d = v->get<double>();
  // A whole value written as 3.0 is accepted and 3.5 is refused. The range must be checked before
  // the cast, because converting an out-of-range double to int is undefined; a double holds every
  // 32-bit integer exactly.
  if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    Fail(FullPath(field), "expected an integer, found " + v->dump());
    return fallback;
  }
  return static_cast<int>(d);
}

bool ContentReader::ReadBool(std::string_view field, bool fallback, bool required) const {
  const auto* v = Lookup(field, required, "a boolean");
  if (!v) return fallback;
  if (!v->is_boolean()) {
    Mismatch(field, "a boolean", *v);
    return fallback;
  }
  return v->get<bool>();
}

std::string ContentReader::ReadString(std::string_view field, std::string fallback, bool required) const {
  const auto* v = Lookup(field, required, "a string");
  if (!v) return fallback;
  if (!v->is_string()) {
    Mismatch(field, "a string", *v);
    return fallback;
  }
  return v->get<std::string>();
}

fl::Curve ContentReader::ReadCurve(std::string_view field, fl::Curve fallback, bool required) const {
  const auto* v = Lookup(field, required, "a curve");
  if (!v) return fallback;
  std::string error;
  auto curve = fl::Curve::FromJson(*v, &error);
  if (!curve) {
    // Passes on the reason given by the curve's own parser, with the file and field added.
    Fail(FullPath(field), error);
    return fallback;
  }
  return std::move(*curve);
}

glm::vec4 ContentReader::ReadColor(std::string_view field, glm::vec4 fallback, bool required) const {
  const char* expected = "a colour [r, g, b] or [r, g, b, a]";
  const auto* v = Lookup(field, required, expected);
  if (!v) return fallback;
  // The size is settled here so the fixed indices below stay in range. Components need only fit a
  // float; they are not limited to 0..1.
  bool ok = v->is_array() && (v->size() == 3 || v->size() == 4);
  if (ok)
    for (const auto& c : *v) ok = ok && IsFloat(c);
  if (!ok) {
    Mismatch(field, expected, *v);
    return fallback;
  }
  glm::vec4 color((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), 1.0f);
  if (v->size() == 4) color.a = (*v)[3].get<float>();
  return color;
}

glm::vec2 ContentReader::ReadVec2(std::string_view field, glm::vec2 fallback, bool required) const {
  const char* expected = "a vector [x, y]";
  const auto* v = Lookup(field, required, expected);
  if (!v) return fallback;
  bool ok = v->is_array() && v->size() == 2;
  if (ok)
    for (const auto& c : *v) ok = ok && IsFloat(c);
  // One bad component rejects the whole vector, so the result never mixes read values with the
  // fallback.
  if (!ok) {
    Mismatch(field, expected, *v);
    return fallback;
  }
  return glm::vec2((*v)[0].get<float>(), (*v)[1].get<float>());
}

std::vector<int> ContentReader::IntList(std::string_view field) const {
  std::vector<int> out;
  const auto* v = Lookup(field, false, "a list of whole numbers");
  if (!v) return out;
  if (!v->is_array()) {
    Mismatch(field, "a list of whole numbers", *v);
    return out;
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    const nlohmann::json& item = (*v)[i];
    // Gives a non-number the value 0.5, which fails the whole-number test below, so both kinds of
    // bad element share one error path.
    const double d = item.is_number() ? item.get<double>() : 0.5;
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
      Fail(FullPath(field) + "[" + std::to_string(i) + "]",
           "expected a whole number in 32 bits, found " + (item.is_number() ? item.dump() : Describe(item)));
      // Drops the elements read so far: the caller gets the full list or an empty one.
      return {};
    }
    out.push_back(static_cast<int>(d));
  }
  return out;
}

// Only builds the text; the kept error and Ok are left alone, unlike with Reject.
std::string ContentReader::FieldMessage(std::string_view field, std::string_view message) const {
  return shared_->file + ": field \"" + FullPath(field) + "\": " + std::string(message);
}

void ContentReader::Reject(std::string_view field, const std::string& message) const {
  Fail(FullPath(field), message);
}

glm::vec3 ContentReader::ReadVec3(std::string_view field, glm::vec3 fallback, bool required) const {
  const char* expected = "a vector [x, y, z]";
  const auto* v = Lookup(field, required, expected);
  if (!v) return fallback;
  bool ok = v->is_array() && v->size() == 3;
  if (ok)
    for (const auto& c : *v) ok = ok && IsFloat(c);
  if (!ok) {
    Mismatch(field, expected, *v);
    return fallback;
  }
  return glm::vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
}

ContentReader ContentReader::ReadChild(std::string_view field, bool required) const {
  const auto* v = Lookup(field, required, "an object");
  if (v && !v->is_object()) {
    Mismatch(field, "an object", *v);
    // A value of the wrong type is treated as absent after the error is recorded, so reads in the
    // child return fallbacks. The child keeps its full path, so a Require on a field of an absent
    // child still names the whole path.
    v = nullptr;
  }
  return ContentReader(shared_, v, FullPath(field));
}

std::vector<ContentReader> ContentReader::ReadArray(std::string_view field, bool required) const {
  std::vector<ContentReader> items;
  const auto* v = Lookup(field, required, "an array");
  if (!v) return items;
  if (!v->is_array()) {
    Mismatch(field, "an array", *v);
    return items;
  }
  std::string path = FullPath(field);
  items.reserve(v->size());
  // Elements are pointed to, not copied, and their types are not checked here: one that is not an
  // object is reported when a field is first read from it, under a path such as "levels[2]".
  for (std::size_t i = 0; i < v->size(); ++i)
    items.push_back(ContentReader(shared_, &(*v)[i], path + "[" + std::to_string(i) + "]"));
  return items;
}

// In these optional forms only absence is silent; a value that is present with the wrong type is
// still recorded as an error.
float ContentReader::Float(std::string_view f, float fallback) const { return ReadFloat(f, fallback, false); }
int ContentReader::Int(std::string_view f, int fallback) const { return ReadInt(f, fallback, false); }
bool ContentReader::Bool(std::string_view f, bool fallback) const { return ReadBool(f, fallback, false); }
std::string ContentReader::String(std::string_view f, std::string fallback) const {
  return ReadString(f, std::move(fallback), false);
}
fl::Curve ContentReader::Curve(std::string_view f, fl::Curve fallback) const {
  return ReadCurve(f, std::move(fallback), false);
}
glm::vec4 ContentReader::Color(std::string_view f, glm::vec4 fallback) const {
  return ReadColor(f, fallback, false);
}
glm::vec2 ContentReader::Vec2(std::string_view f, glm::vec2 fallback) const {
  return ReadVec2(f, fallback, false);
}
glm::vec3 ContentReader::Vec3(std::string_view f, glm::vec3 fallback) const {
  return ReadVec3(f, fallback, false);
}
ContentReader ContentReader::Child(std::string_view f) const { return ReadChild(f, false); }
std::vector<ContentReader> ContentReader::Array(std::string_view f) const { return ReadArray(f, false); }

// The fallbacks in the Require forms are placeholders, returned only once an error has been
// recorded.
float ContentReader::RequireFloat(std::string_view f) const { return ReadFloat(f, 0.0f, true); }
int ContentReader::RequireInt(std::string_view f) const { return ReadInt(f, 0, true); }
bool ContentReader::RequireBool(std::string_view f) const { return ReadBool(f, false, true); }
std::string ContentReader::RequireString(std::string_view f) const { return ReadString(f, {}, true); }
fl::Curve ContentReader::RequireCurve(std::string_view f) const { return ReadCurve(f, {}, true); }
glm::vec4 ContentReader::RequireColor(std::string_view f) const {
  return ReadColor(f, glm::vec4(1.0f), true);
}
glm::vec2 ContentReader::RequireVec2(std::string_view f) const { return ReadVec2(f, glm::vec2(0.0f), true); }
glm::vec3 ContentReader::RequireVec3(std::string_view f) const { return ReadVec3(f, glm::vec3(0.0f), true); }
ContentReader ContentReader::RequireChild(std::string_view f) const { return ReadChild(f, true); }
std::vector<ContentReader> ContentReader::RequireArray(std::string_view f) const {
  return ReadArray(f, true);
}

}  // namespace fl
