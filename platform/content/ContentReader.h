#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/Curve.h"

namespace fl {

// Reads typed fields from a content file's JSON and keeps the first error, naming the
// file, the field path and what was expected. Field paths use dots ("otherSettings.fadeTime").
// A missing field gives the fallback silently; the Require forms treat it as an error.
// Readers from Child and Array share the error of the reader they came from.
class ContentReader {
 public:
  ContentReader(std::string file, nlohmann::json json);

  bool Has(std::string_view field) const;

  float Float(std::string_view field, float fallback = 0.0f) const;
  int Int(std::string_view field, int fallback = 0) const;
  bool Bool(std::string_view field, bool fallback = false) const;
  std::string String(std::string_view field, std::string fallback = {}) const;
  fl::Curve Curve(std::string_view field, fl::Curve fallback = {}) const;
  // A colour from [r, g, b] (alpha 1) or [r, g, b, a].
  glm::vec4 Color(std::string_view field, glm::vec4 fallback = glm::vec4(1.0f)) const;
  glm::vec2 Vec2(std::string_view field, glm::vec2 fallback = glm::vec2(0.0f)) const;
  glm::vec3 Vec3(std::string_view field, glm::vec3 fallback = glm::vec3(0.0f)) const;
  // A list of whole numbers in 32 bits; a missing field gives an empty list.
  std::vector<int> IntList(std::string_view field) const;
  // A reader over a nested object; a missing field gives a reader where every field is missing.
  ContentReader Child(std::string_view field) const;
  // One reader per element of an array field; a missing field gives none.
  std::vector<ContentReader> Array(std::string_view field) const;

  float RequireFloat(std::string_view field) const;
  int RequireInt(std::string_view field) const;
  bool RequireBool(std::string_view field) const;
  std::string RequireString(std::string_view field) const;
  fl::Curve RequireCurve(std::string_view field) const;
  glm::vec4 RequireColor(std::string_view field) const;
  glm::vec2 RequireVec2(std::string_view field) const;
  glm::vec3 RequireVec3(std::string_view field) const;
  ContentReader RequireChild(std::string_view field) const;
  std::vector<ContentReader> RequireArray(std::string_view field) const;

  // Records an error at the field that the reader's caller found (an unknown name, say), unless
  // an earlier error is already kept.
  void Reject(std::string_view field, const std::string& message) const;

  // The message an error at the field would carry, in the reader's own format, for callers that
  // report a fault themselves; an empty field names this reader's place.
  std::string FieldMessage(std::string_view field, std::string_view message) const;

  bool Ok() const;
  // The first error, e.g. `SettingsData.json: field "a.b": expected a number, found a string`.
  const std::string& Error() const;
  const std::string& File() const;
  // This reader's place in the file ("" for the whole file, "levels[2]" for an element).
  const std::string& Path() const { return prefix_; }

 private:
  struct Shared;
  ContentReader(std::shared_ptr<Shared> shared, const nlohmann::json* node, std::string prefix);

  std::string FullPath(std::string_view field) const;
  // The value at the field, or nullptr when it is missing (or a step of the path is not
  // an object, which is recorded).
  const nlohmann::json* Find(std::string_view field) const;
  // Finds the field; records "missing" when required and absent.
  const nlohmann::json* Lookup(std::string_view field, bool required, const char* expected) const;
  void Fail(std::string_view path, const std::string& message) const;
  void Mismatch(std::string_view field, const char* expected, const nlohmann::json& found) const;

  float ReadFloat(std::string_view field, float fallback, bool required) const;
  int ReadInt(std::string_view field, int fallback, bool required) const;
  bool ReadBool(std::string_view field, bool fallback, bool required) const;
  std::string ReadString(std::string_view field, std::string fallback, bool required) const;
  fl::Curve ReadCurve(std::string_view field, fl::Curve fallback, bool required) const;
  glm::vec4 ReadColor(std::string_view field, glm::vec4 fallback, bool required) const;
  glm::vec2 ReadVec2(std::string_view field, glm::vec2 fallback, bool required) const;
  glm::vec3 ReadVec3(std::string_view field, glm::vec3 fallback, bool required) const;
  ContentReader ReadChild(std::string_view field, bool required) const;
  std::vector<ContentReader> ReadArray(std::string_view field, bool required) const;

  std::shared_ptr<Shared> shared_;
  const nlohmann::json* node_ = nullptr;
  std::string prefix_;
};

}  // namespace fl
