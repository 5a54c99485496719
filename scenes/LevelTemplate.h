#pragma once
// Builds a level object from a level template's content ("Levels/Level 3").
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace fl {
class SceneObject;
}

// Makes the level object in the current scene: a root with its LevelPrefabName and the
// template's decoration. Returns nullptr, after logging one error, when the template is
// missing or malformed.
fl::SceneObject* InstantiateLevelTemplate(std::string_view resourceName);
// The same from the template's content already read.
fl::SceneObject* InstantiateLevelContent(std::string_view resourceName, const nlohmann::json& content);
