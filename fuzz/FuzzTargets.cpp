#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "framework/SaveFile.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/SkeletonRig.h"
#include "platform/audio/SoundSynth.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Curve.h"
#include "platform/content/JsonText.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/render/ParticleEffectSettings.h"
#include "scenes/LevelTemplate.h"
#include "tests/support/GameHarness.h"

namespace fl::fuzz {
namespace {

namespace fs = std::filesystem;

// A sample rate low enough that a five-second clip is quick to make.
constexpr int kFuzzSampleRate = 4000;

const char* const kLoaders[] = {"Curve",         "SettingsData",  "TextSettingsData",
                                "AnimationClip", "CharacterBody", "ParticleEffectSettings",
                                "SoundSynth",    "SkeletonRig"};
constexpr std::size_t kLoaderCount = sizeof kLoaders / sizeof kLoaders[0];

// The files the start-up and game scenes read while they build and play.
const char* const kSceneFiles[] = {"Combat",
                                   "GameScene",
                                   "Panels",
                                   "Progression",
                                   "PopUps",
                                   "StartupScene",
                                   "Services",
                                   "SettingsData",
                                   "TextSettingsData",
                                   "Levels/Level 1",
                                   "Environments/Sets",
                                   "Environments/Dojo Yard",
                                   "Enemies/Thug",
                                   "Animators/Fighter",
                                   "Animators/Enemy",
                                   "Bodies/Fighter",
                                   "Effects/LightHitSpark",
                                   "ParticleEffects",
                                   "SoundEffects"};
constexpr std::size_t kSceneFileCount = sizeof kSceneFiles / sizeof kSceneFiles[0];

std::optional<nlohmann::json> Parse(const std::uint8_t* data, std::size_t size) {
  nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// A copy of content/ made of links, with one file that each input may replace.
class ContentMirror {
 public:
  ContentMirror() {
    const fs::path real = fl::Resources::ContentFolder();
    root_ = fs::temp_directory_path() / ("fl-fuzz-content-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(real)) {
      const fs::path to = root_ / fs::relative(e.path(), real);
      if (e.is_directory())
        fs::create_directories(to);
      else {
        fs::create_directories(to.parent_path());
        fs::create_symlink(e.path(), to);
      }
    }
    real_ = real;
  }
  ~ContentMirror() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Puts `bytes` in place of the resource `name`, and every other file back as it was.
  void Replace(const std::string& name, const std::uint8_t* data, std::size_t size) {
    if (!replaced_.empty()) {
      fs::remove(root_ / replaced_);
      fs::create_symlink(real_ / replaced_, root_ / replaced_);
    }
    replaced_ = name + ".json";
    fs::remove(root_ / replaced_);
    std::ofstream(root_ / replaced_, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_, real_;
  std::string replaced_;
};

}  // namespace

void SaveReader(const std::uint8_t* data, std::size_t size) {
  using StandardAssets::SaveFile;
  std::string error;
  const auto record = SaveFile::Decode(std::span<const std::uint8_t>(data, size), &error);
  if (!record) {
    if (error.empty()) std::abort();  // a refusal always says why
    return;
  }
  // Compared as bytes: a money value that is not a number is not equal to itself.
  const std::vector<std::uint8_t> encoded = SaveFile::Encode(*record);
  const auto again = SaveFile::Decode(encoded);
  if (!again || SaveFile::Encode(*again) != encoded) std::abort();
}

std::string ContentLoaderName(std::uint8_t selector) { return kLoaders[selector % kLoaderCount]; }

void ContentLoader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t selector = data[0];
  const auto json = Parse(data + 1, size - 1);
  if (!json) return;
  fl::LogCapture quiet;
  std::string error;
  const std::string file = "Fuzz.json";
  switch (selector % kLoaderCount) {
    case 0:
      (void)fl::Curve::FromJson(*json, &error);
      break;
    case 1:
      (void)StandardAssets::SettingsData::FromJson(*json, file, &error);
      break;
    case 2:
      (void)StandardAssets::TextSettingsData::FromJson(*json, file, &error);
      break;
    case 3:
      (void)fl::AnimationClip::ListFromJson(*json, file, "Clip", &error);
      break;
    case 4:
      (void)fl::CharacterBody::FromJson(*json, file, &error);
      break;
    case 5:
      (void)fl::ParticleEffectSettings::FromContent(fl::ContentReader(file, *json), &error);
      break;
    case 6:
      (void)fl::SoundSynth::FromContent(fl::ContentReader(file, *json), kFuzzSampleRate, &error);
      break;
    case 7:
      (void)fl::SkeletonRig::FromJson(fl::ContentReader(file, *json), &error);
      break;
  }
}

std::string SceneContentName(std::uint8_t selector) { return kSceneFiles[selector % kSceneFileCount]; }

void SceneContent(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string name = SceneContentName(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // What the game does with a file its parser refuses is always the same (one error naming
  // the file, and the scene is not built), so only the parse runs for those: the inputs
  // that get through are the ones that reach the scene's builders.
  std::string parseError;
  if (!fl::JsonText::Parse(text, &parseError, true)) {
    if (parseError.empty()) std::abort();  // a refusal always says why
    return;
  }
  static ContentMirror mirror;
  mirror.Replace(name, data + 1, size - 1);
  fl::Resources::SetContentFolder(mirror.Root());
  if (name.rfind("Levels/", 0) == 0) {
    // A level template is built on its own: the level object in an otherwise empty scene.
    fl::LogCapture quiet;
    fl::HeadlessBackend backend(0.1);
    fl::Engine engine(backend);
    (void)InstantiateLevelTemplate(name);
    for (int i = 0; i < 3; ++i) engine.RunFrame();
  } else {
    fl::test::GameHarness::Options options;
    options.frameTime = 0.1;
    fl::test::GameHarness game(options);
    // Scene 1 built from the input, then a second of it so its objects run their updates.
    if (game.RunUntil([&] { return game.InScene(1); }, 60)) game.RunFrames(10);
  }
  fl::Resources::SetContentFolder({});
}

}  // namespace fl::fuzz
