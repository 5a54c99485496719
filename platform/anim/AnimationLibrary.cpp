/*
 * Finds animation clips by name in one shared cache and reads them from content on a miss. Get
 * looks in the cache first, then for a file of that name, then for a clip set one level up, and
 * stores what it parsed so that later calls share the same object. Add writes to the same cache,
 * so a clip added in code is found before any file.
 */
#include "platform/anim/AnimationLibrary.h"

#include "platform/content/Resources.h"
#include "platform/core/Log.h"

namespace fl {

// Built on the first call; the transparent std::less<> lets find and count take a string_view
// without making a string.
std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& AnimationLibrary::Cache() {
  static std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> cache;
  return cache;
}

void AnimationLibrary::Add(std::string name, std::shared_ptr<const AnimationClip> clip) {
  if (clip) Cache()[std::move(name)] = std::move(clip);
}

bool AnimationLibrary::Has(std::string_view name) { return Cache().count(name) != 0; }

// Drops only the library's own references: clips still held elsewhere by shared_ptr live on.
void AnimationLibrary::Clear() { Cache().clear(); }

std::shared_ptr<const AnimationClip> AnimationLibrary::Get(std::string_view name, std::string* error) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;

  auto report = [&](const std::string& message) -> std::shared_ptr<const AnimationClip> {
    Log::Error("Animation clip \"" + std::string(name) + "\": " + message);
    if (error) *error = message;
    return nullptr;
  };
  // The clip's own file, else the clip set named by everything before the last '/'.
  std::string file = "Animations/" + std::string(name);
  std::string prefix;
  std::string_view clipName = name;
  if (!Resources::Exists(file)) {
    // For "Hero/Run" with no file of its own, file becomes "Animations/Hero", prefix "Hero/" and
    // clipName "Run".
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos &&
        Resources::Exists("Animations/" + std::string(name.substr(0, slash)))) {
      prefix = std::string(name.substr(0, slash)) + "/";
      file = "Animations/" + std::string(name.substr(0, slash));
      clipName = name.substr(slash + 1);
    }
  }
  std::string why;
  auto json = Resources::LoadJson(file, &why);
  if (!json) return report(why);
  const bool isSet = json->is_object() && json->contains("clips");
  auto clips = AnimationClip::ListFromJson(*json, file + ".json", prefix.empty() ? name : clipName, &why);
  if (!clips) return report(why);
  if (!isSet) {
    auto clip = std::make_shared<const AnimationClip>(std::move(clips->front()));
    cache[std::string(name)] = clip;
    return clip;
  }
  std::shared_ptr<const AnimationClip> found;
  for (AnimationClip& c : *clips) {
    auto clip = std::make_shared<const AnimationClip>(std::move(c));
    // The whole set is kept at once; if two clips share a name, the later one wins in both found
    // and the cache.
    if (!prefix.empty()) {
      if (clip->Name() == clipName) found = clip;
      cache[prefix + clip->Name()] = clip;
    }
  }
  if (prefix.empty())
    return report(file + ".json holds a clip set; ask for \"" + std::string(name) + "/<clip name>\"");
  if (!found) return report(file + ".json has no clip named \"" + std::string(clipName) + "\"");
  return found;
}

}  // namespace fl
