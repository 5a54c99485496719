#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "framework/PanelManager.h"
#include "framework/SaveFile.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/SkeletonRig.h"
#include "platform/audio/SoundSynth.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Curve.h"
#include "platform/content/JsonText.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/ParticleEffectSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "progression/GameManager.h"
#include "progression/GlobalSettings.h"
#include "progression/UIManager.h"
#include "scenes/GameScene.h"
#include "scenes/LevelTemplate.h"
#include "tests/support/GameHarness.h"
#include "world/CanvasModifier.h"

namespace fl::fuzz {
namespace {

namespace fs = std::filesystem;

// A sample rate low enough that a five-second clip is quick to make.
constexpr int kFuzzSampleRate = 4000;

const char* const kLoaders[] = {"Curve",         "SettingsData",  "TextSettingsData",
                                "AnimationClip", "CharacterBody", "ParticleEffectSettings",
                                "SoundSynth",    "SkeletonRig"};
constexpr std::size_t kLoaderCount = sizeof kLoaders / sizeof kLoaders[0];

// The files the game scene reads while it builds and plays; level templates are fuzzed apart.
const char* const kSceneFiles[] = {"Combat",
                                   "GameScene",
                                   "Panels",
                                   "Progression",
                                   "PopUps",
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

// The files start-up reads before the game scene.
const char* const kStartupFiles[] = {"StartupScene", "Services", "SettingsData", "TextSettingsData"};
constexpr std::size_t kStartupFileCount = sizeof kStartupFiles / sizeof kStartupFiles[0];

// The build index of the scene a harness builds its part of the game in.
constexpr int kFuzzScene = 2;

std::optional<nlohmann::json> Parse(const std::uint8_t* data, std::size_t size) {
  nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// A copy of content/ in which each input may replace one file. The files are written as
// compact JSON: the same documents, in a third of the bytes for the game to parse.
class ContentMirror {
 public:
  ContentMirror() {
    const fs::path real = fl::Resources::ContentFolder();
    root_ = fs::temp_directory_path() / ("fl-fuzz-content-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(real)) {
      const fs::path relative = fs::relative(e.path(), real);
      const fs::path to = root_ / relative;
      if (e.is_directory()) {
        fs::create_directories(to);
        continue;
      }
      fs::create_directories(to.parent_path());
      std::ifstream in(e.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      std::string& kept = shipped_[relative.string()];
      kept = json.is_discarded() ? text : json.dump();
      Write(to, kept.data(), kept.size());
    }
  }
  ~ContentMirror() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Puts `bytes` in place of the resource `name`, and every other file back as it was.
  void Replace(const std::string& name, const std::uint8_t* data, std::size_t size) {
    Restore();
    replaced_ = name + ".json";
    Write(root_ / replaced_, data, size);
  }
  // Every file back as it was.
  void Restore() {
    if (replaced_.empty()) return;
    const std::string& kept = shipped_[replaced_];
    Write(root_ / replaced_, kept.data(), kept.size());
    replaced_.clear();
  }
  const fs::path& Root() const { return root_; }

 private:
  static void Write(const fs::path& to, const void* data, std::size_t size) {
    std::ofstream(to, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  fs::path root_;
  std::map<std::string, std::string> shipped_;
  std::string replaced_;
};

// One copy of content/ per process.
ContentMirror& Mirror() {
  static ContentMirror mirror;
  return mirror;
}

// JSON that the game's parser takes, or nothing; a refusal always says why.
std::optional<nlohmann::json> ParseAsGame(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string parseError;
  auto json = fl::JsonText::Parse(text, &parseError, true);
  if (!json && parseError.empty()) std::abort();
  return json;
}

// The game started once per process, up to its game scene, on the shipped content seen
// through the mirror; each input then builds again only the part of the game it changes.
class SharedGame {
 public:
  static SharedGame& Get() {
    if (!Slot()) {
      Slot().reset(new SharedGame);
      // Ended before the statics it uses, which were all made while it started.
      static const bool registered = [] { return std::atexit(Drop) == 0; }();
      (void)registered;
    }
    return *Slot();
  }
  // Ends it; a fresh start of the game elsewhere resets the state it runs on.
  static void Drop() { Slot().reset(); }

  // Replaces the current scene with one `build` makes and runs `frames` frames of it.
  void RunScene(std::function<void(fl::Scene&)> build, int frames) {
    build_ = std::move(build);
    Run(kFuzzScene, frames);
    build_ = nullptr;
  }
  // Builds the game scene again from the mirror and runs `frames` frames of it.
  void RunGameScene(int frames) { Run(1, frames); }

 private:
  SharedGame() {
    fl::Resources::SetContentFolder(Mirror().Root());
    fl::test::GameHarness::Options options;
    options.frameTime = 0.1;
    game_ = std::make_unique<fl::test::GameHarness>(options);
    game_->Engine().RegisterScene(kFuzzScene, "Fuzz", [this](fl::Scene& scene) {
      if (build_) build_(scene);
    });
    if (!game_->RunUntil([&] { return game_->InScene(1); }, 60)) std::abort();  // the shipped game starts
    game_->Logs().Clear();
    fl::Resources::SetContentFolder({});
  }
  static std::unique_ptr<SharedGame>& Slot() {
    static std::unique_ptr<SharedGame> slot;
    return slot;
  }
  void Run(int buildIndex, int frames) {
    fl::Resources::SetContentFolder(Mirror().Root());
    game_->Engine().LoadScene(buildIndex);
    game_->RunFrames(frames);
    game_->Logs().Clear();
    fl::Resources::SetContentFolder({});
  }

  std::unique_ptr<fl::test::GameHarness> game_;
  std::function<void(fl::Scene&)> build_;
};

// The panels of `panels` with what the game scene wires them to: the game manager and its
// pacing curves, the HUD, and the canvas with its scaling and panel manager.
void BuildPanelScene(fl::Scene& scene, const nlohmann::json& panelsJson) {
  static const nlohmann::json progressionJson = [] {
    std::string error;
    auto json = fl::Resources::LoadJson("Progression", &error);
    if (!json) std::abort();  // the shipped content loads
    return *json;
  }();
  const fl::ContentReader panels("Panels.json", panelsJson);
  const fl::ContentReader progression("Progression.json", progressionJson);
  fl::SceneObject& managerObject = scene.CreateObject("Game Manager");
  auto& gameManager = managerObject.AddComponent<GameManager>();
  auto& settings = managerObject.AddComponent<GlobalSettings>();
  settings.ReadCurves(progression.RequireChild("globalSettings"));
  auto& hud = scene.CreateObject("HUD").AddComponent<UIManager>();
  fl::SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<fl::Canvas>();
  auto& scaler = canvas.AddComponent<fl::CanvasScaler>();
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchMode(fl::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler.SetReferenceResolution(panels.Vec2("referenceResolution", fl::Vec2(720.0f, 1280.0f)));
  scaler.SetMatchFactor(panels.Float("matchWidthOrHeight", 0.5f));
  canvas.AddComponent<CanvasModifier>();
  canvas.AddComponent<StandardAssets::PanelManager>();
  if (!BuildPanels(scene, canvas, panels, progression, hud, gameManager)) {
    if (!panels.Ok()) fl::Log::Error(panels.Error());
  }
}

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
  // What the game does with a file its parser refuses is always the same (one error naming
  // the file, and the scene is not built), so only the parse runs for those: the inputs
  // that get through are the ones that reach the scene's builders.
  if (!ParseAsGame(data + 1, size - 1)) return;
  SharedGame& game = SharedGame::Get();
  Mirror().Replace(SceneContentName(data[0]), data + 1, size - 1);
  // The game scene built from the input, then a second of it so its objects run their updates.
  game.RunGameScene(10);
  Mirror().Restore();
}

std::string StartupContentName(std::uint8_t selector) { return kStartupFiles[selector % kStartupFileCount]; }

void StartupContent(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  if (!ParseAsGame(data + 1, size - 1)) return;
  SharedGame::Drop();
  Mirror().Replace(StartupContentName(data[0]), data + 1, size - 1);
  fl::Resources::SetContentFolder(Mirror().Root());
  {
    fl::test::GameHarness::Options options;
    options.frameTime = 0.1;
    fl::test::GameHarness game(options);
    // Start-up built from the input, then a second of the game scene.
    if (game.RunUntil([&] { return game.InScene(1); }, 60)) game.RunFrames(10);
  }
  fl::Resources::SetContentFolder({});
  Mirror().Restore();
}

void PanelContent(const std::uint8_t* data, std::size_t size) {
  const auto json = ParseAsGame(data, size);
  if (!json) return;
  // Creation, start and one update of every part.
  SharedGame::Get().RunScene([&](fl::Scene& scene) { BuildPanelScene(scene, *json); }, 3);
}

void LevelContent(const std::uint8_t* data, std::size_t size) {
  const auto json = ParseAsGame(data, size);
  if (!json) return;
  SharedGame::Get().RunScene([&](fl::Scene&) { (void)InstantiateLevelContent("Levels/Level 1", *json); }, 3);
}

}  // namespace fl::fuzz
