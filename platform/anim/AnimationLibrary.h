#pragma once
// Clips by name, loaded from content/Animations on first use and shared afterwards.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/AnimationClip.h"

namespace fl {

class AnimationLibrary {
 public:
  // The clip called `name`: content/Animations/<name>.json, or for "Set/Clip" the clip named
  // "Clip" in the "clips" list of content/Animations/Set.json (every clip of that file is then
  // kept as "Set/<its name>"). On failure returns nullptr, logs the error and says it in `error`.
  static std::shared_ptr<const AnimationClip> Get(std::string_view name, std::string* error = nullptr);
  // Keeps a clip made in code under `name`, replacing any clip of that name.
  static void Add(std::string name, std::shared_ptr<const AnimationClip> clip);
  static bool Has(std::string_view name);
  // Forgets every kept clip (the next Get reads the files again).
  static void Clear();

 private:
  static std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& Cache();
};

}  // namespace fl
