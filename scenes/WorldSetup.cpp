/*
 * Fills a scene with the environment sets, the punch and kick sounds, the particle effects and the
 * event sounds, all described by JSON content. BuildWorld runs the builders in that order; the
 * first three return false on bad content, which stops the run, while the event sounds only log.
 * The builders read through a ContentReader that keeps faults until Ok() is asked, and go to the
 * raw JSON beside it for plain strings, numbers and patches. Environment pieces do not become
 * objects here: they are registered as templates, and the manager keeps their names.
 */
#include "scenes/WorldSetup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleEffectSettings.h"
#include "platform/render/Shape.h"
#include "scenes/PropShape.h"
#include "world/EnvironmentManager.h"
#include "world/EnvironmentScript.h"
#include "world/EventSounds.h"
#include "world/ParticleManager.h"
#include "world/SoundManager.h"

namespace {

// A point carried by a piece: position and Euler angles in the piece's space.
struct PiecePoint {
  fl::Vec3 position{0.0f};
  fl::Vec3 rotation{0.0f};
};

// One environment piece as read from content, held apart from any scene so that its template can
// build it again and again.
struct PieceData {
  std::string name;
  PiecePoint startP, midP, endP;
  std::vector<PiecePoint> enemySpawnPoints;
  std::vector<PropShape> shapes;
};

// Logs a load failure itself, so callers just return on an empty result and do not log a second
// time.
std::optional<nlohmann::json> LoadContent(const std::string& name) {
  std::string error;
  auto json = fl::Resources::LoadJson(name, &error);
  if (!json) fl::Log::Error(error);
  return json;
}

// Reports faults found by hand in the raw JSON, naming file and field. It does not mark the
// reader, so Ok() stays as it was and the caller has to return or skip the entry itself.
void Fail(const fl::ContentReader& file, const std::string& field, const std::string& message) {
  fl::Log::Error(file.File() + ": field \"" + field + "\": " + message);
}

// The point and its position are required, the rotation is optional. A fault stays on the reader,
// and the values returned then must not be used before Ok() has been checked.
PiecePoint ReadPoint(const fl::ContentReader& piece, const std::string& field) {
  const fl::ContentReader p = piece.RequireChild(field);
  return {p.RequireVec3("position"), p.Vec3("rotation")};
}

// `p` is the piece's entry within `file`. Faults met while reading `p` show up in file.Ok(), which
// is why the result comes from `file`, and a piece with a faulty field is not registered.
bool ReadPiece(const fl::ContentReader& file, const fl::ContentReader& p, PieceData& out) {
  out.name = p.RequireString("name");
  out.startP = ReadPoint(p, "startP");
  out.midP = ReadPoint(p, "midP");
  out.endP = ReadPoint(p, "endP");
  for (const fl::ContentReader& s : p.Array("enemySpawnPoints"))
    out.enemySpawnPoints.push_back({s.RequireVec3("position"), s.Vec3("rotation")});
  // The list must be present, and each part must give a colour, unlike a level's decoration. Parts
  // cast no shadow unless their entry says so.
  for (const fl::ContentReader& s : p.RequireArray("shapes")) {
    std::string shapeError;
    auto shape =
        PropShape::Read(s, "Part", /*castsShadowByDefault=*/false, /*colorRequired=*/true, &shapeError);
    if (!shape) {
      fl::Log::Error(shapeError);
      return false;
    }
    out.shapes.push_back(std::move(*shape));
  }
  return file.Ok();
}

// Makes the point a child of the piece, so its position and angles are relative to the piece and
// it moves along when the piece is placed.
fl::Transform& AddPoint(fl::Scene& scene, fl::SceneObject& piece, std::string name, const PiecePoint& point) {
  fl::SceneObject& o = scene.CreateObject(std::move(name), &piece.GetTransform());
  o.GetTransform().SetLocalPosition(point.position);
  o.GetTransform().SetLocalEulerAngles(point.rotation);
  return o.GetTransform();
}

// Registers the piece as a template that builds the piece with its marker and points.
void RegisterPiece(const std::string& templateName, PieceData data) {
  // The callback outlives this call, so it shares ownership of the data. The data is const because
  // every instance is built from the same copy.
  auto shared = std::make_shared<const PieceData>(std::move(data));
  fl::Templates::Register(
      templateName, [shared](fl::Scene& scene, fl::Transform* parent) -> fl::SceneObject& {
        const PieceData& d = *shared;
        fl::SceneObject& piece = scene.CreateObject(d.name, parent);
        auto& marker = piece.AddComponent<EnvironmentScript>();
        // The marker holds the addresses of transforms under its own piece, so each instance
        // refers to its own points.
        marker.startP = &AddPoint(scene, piece, "Start", d.startP);
        marker.midP = &AddPoint(scene, piece, "Middle", d.midP);
        marker.endP = &AddPoint(scene, piece, "End", d.endP);
        // Names count from 1 while the list counts from 0: the entry at index 0 becomes "Enemy
        // Spawn 1".
        for (std::size_t i = 0; i < d.enemySpawnPoints.size(); ++i)
          marker.enemySpawnPoints.push_back(
              &AddPoint(scene, piece, "Enemy Spawn " + std::to_string(i + 1), d.enemySpawnPoints[i]));
        for (const PropShape& s : d.shapes) s.Build(scene, piece.GetTransform());
        return piece;
      });
}

// One environment set from content/Environments/<name>.json; its pieces become templates
// named "<set>/<piece>".
bool ReadSet(const std::string& setName, EnvironmentManager::Environments& out) {
  auto json = LoadContent("Environments/" + setName);
  if (!json) return false;
  // The document can be moved into the reader because nothing further down needs the raw JSON.
  const fl::ContentReader file("Environments/" + setName + ".json", std::move(*json));
  const fl::ContentReader sky = file.RequireChild("sky");
  out.skybox.top = sky.RequireColor("top");
  out.skybox.horizon = sky.RequireColor("horizon");
  out.skybox.bottom = sky.RequireColor("bottom");
  // Without this block the lighting keeps its defaults and `authored` is not set. With it, each
  // value left out falls back to the default already in the struct.
  if (file.Has("lighting")) {
    const fl::ContentReader light = file.Child("lighting");
    EnvironmentManager::Lighting& l = out.lighting;
    l.authored = true;
    l.skyAmbient = light.Color("skyAmbient", l.skyAmbient);
    l.groundAmbient = light.Color("groundAmbient", l.groundAmbient);
    l.sunDirection = light.Vec3("sunDirection", l.sunDirection);
    l.sunColor = light.Color("sunColor", l.sunColor);
    l.sunIntensity = light.Float("sunIntensity", l.sunIntensity);
    l.fogStart = light.Float("fogStart", l.fogStart);
    l.fogEnd = light.Float("fogEnd", l.fogEnd);
  }
  const std::vector<fl::ContentReader> pieces = file.RequireArray("pieces");
  // Ok() is asked first so that a missing or mistyped list is reported as the reader's own fault
  // further down, and this message is kept for a list that is there but empty.
  if (file.Ok() && pieces.empty()) {
    Fail(file, "pieces", "expected at least one piece");
    return false;
  }
  for (const fl::ContentReader& p : pieces) {
    PieceData data;
    if (!ReadPiece(file, p, data)) break;
    // The name has to be composed before the next line moves `data` away. A set "A" with a piece
    // "B" gives "A/B", and the same string goes into `prefabs`, so the two always match.
    const std::string templateName = setName + "/" + data.name;
    RegisterPiece(templateName, std::move(data));
    out.prefabs.push_back(templateName);
  }
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  return true;
}

// Creates the manager first and fills it while reading, so after a false result the scene still
// holds a manager that may be partly filled.
bool BuildEnvironment(fl::Scene& scene) {
  const auto json = LoadContent("Environments/Sets");
  if (!json) return false;
  // The reader gets a copy here, since the names in "sets" are plain strings and are taken from
  // the raw document below.
  const fl::ContentReader file("Environments/Sets.json", *json);
  auto& manager = scene.CreateObject("Environment").AddComponent<EnvironmentManager>();
  manager.useVideoMap = file.Bool("useVideoMap", false);
  const std::vector<fl::ContentReader> sets = file.RequireArray("sets");
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  if (sets.empty()) {
    Fail(file, "sets", "expected at least one environment set");
    return false;
  }
  // This access cannot throw: the reader has already confirmed that "sets" is an array, and the
  // check above that it is not empty.
  const nlohmann::json& list = json->at("sets");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) {
      Fail(file, "sets[" + std::to_string(i) + "]",
           "expected the name of an environment set, found " + list[i].dump());
      return false;
    }
    EnvironmentManager::Environments set;
    // ReadSet has logged its own error, so nothing is added here. Sets are appended in the order
    // in which the file lists them.
    if (!ReadSet(list[i].get<std::string>(), set)) return false;
    manager.environments.push_back(std::move(set));
  }
  for (const fl::ContentReader& v : file.Array("videoPrefabs")) {
    EnvironmentManager::Spawn spawn;
    spawn.prefab = v.RequireString("prefab");
    spawn.spawnNumber = v.RequireInt("spawnNumber");
    manager.videoPrefabs.push_back(std::move(spawn));
  }
  // The earlier check covered only the fields read up to then; this one catches faults in the
  // "videoPrefabs" entries.
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  return true;
}

// Gives the Sound Manager one entry for each item of "sounds". Any unknown type or clip name fails
// the whole build, in contrast to the event sounds, where a bad name costs only its own entry.
bool BuildSounds(fl::Scene& scene) {
  // The clips are synthesised once per run; a scene built without them makes them here.
  if (fl::Audio::ClipCount() == 0) fl::Audio::LoadSynthesisedClips();
  const auto json = LoadContent("SoundEffects");
  if (!json) return false;
  const fl::ContentReader file("SoundEffects.json", *json);
  auto& manager = scene.CreateObject("Sound Manager").AddComponent<SoundManager>();
  const std::vector<fl::ContentReader> entries = file.RequireArray("sounds");
  // Testing Ok() in the condition covers a faulty "sounds" list as well: the loop is then skipped
  // and the error is logged once, after it.
  for (std::size_t n = 0; n < entries.size() && file.Ok(); ++n) {
    const fl::ContentReader& e = entries[n];
    const std::string type = e.RequireString("sound");
    // Stops before the type is compared, so a missing "sound" field is reported as such and not as
    // an unknown sound type.
    if (!file.Ok()) break;
    SoundManager::Sounds entry;
    bool known = false;
    // The index in the name table is cast straight to the enum, so kSoundTypeNames must list its
    // names in the order of the SoundType values.
    for (std::size_t i = 0; i < SoundManager::kSoundTypeNames.size(); ++i)
      if (SoundManager::kSoundTypeNames[i] == type) {
        entry.sound = static_cast<SoundManager::SoundType>(i);
        known = true;
      }
    if (!known) {
      Fail(file, e.Path() + ".sound",
           "expected a sound type (punch, punch1 .. punch5, kick1, kick2), found \"" + type + "\"");
      return false;
    }
    entry.soundName = type;
    // `n` is the same position in the raw array as in `entries`, which lets the clip names be read
    // from the JSON itself.
    const nlohmann::json& item = json->at("sounds").at(n);
    const nlohmann::json* clips = item.contains("clips") ? &item.at("clips") : nullptr;
    if (!clips || !clips->is_array()) {
      Fail(file, e.Path() + ".clips", "expected a list of clip names of Sounds.json");
      return false;
    }
    // An empty list passes and leaves the entry with no clips. Otherwise each element must be a
    // string that names a known clip.
    for (std::size_t i = 0; i < clips->size(); ++i) {
      const nlohmann::json& c = (*clips)[i];
      const fl::AudioClip* clip = c.is_string() ? fl::Audio::FindClip(c.get<std::string>()) : nullptr;
      if (!clip) {
        Fail(file, e.Path() + ".clips[" + std::to_string(i) + "]",
             "expected the name of a clip of Sounds.json, found " + c.dump());
        return false;
      }
      entry.audioClip.push_back(*clip);
    }
    manager.sounds.push_back(std::move(entry));
  }
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  return true;
}

// The songs are handed to the mixer once per run; a file that cannot be read leaves the game
// without music, logged.
void LoadMusic() {
  fl::AudioMixer& mixer = fl::Audio::Mixer();
  // Songs already in the mixer are kept, so building the scene again does not load or replace
  // them.
  if (mixer.SongCount() > 0) return;
  std::string error;
  const auto songs = fl::MusicPlayer::Load(&error);
  if (!songs) {
    fl::Log::Error("Music: " + error + "; the game plays without music");
    return;
  }
  mixer.SetSongs(*songs);
}

// The event sounds, the music's songs and the mix. Bad entries are logged and play nothing;
// the fight goes on without them.
void BuildEventSounds(fl::Scene& scene) {
  // The component is added before any content is read, so the scene has it even when the file
  // cannot be loaded.
  auto& layer = scene.CreateObject("Event Sounds").AddComponent<EventSounds>();
  // Runs before the file is loaded, because the early return below would otherwise leave out the
  // music as well.
  LoadMusic();
  const auto json = LoadContent("SoundEffects");
  if (!json) return;
  const fl::ContentReader file("SoundEffects.json", *json);
  fl::AudioMixer& mixer = fl::Audio::Mixer();
  // Without a "mix" block the mixer keeps its present gains. With one, a value left out is set to
  // 1: a block holding only "music" puts the effects gain and the headroom back to 1.
  if (file.Has("mix")) {
    const fl::ContentReader mix = file.Child("mix");
    mixer.SetGroupGain(fl::AudioMixer::Group::effects, mix.Float("effects", 1.0f));
    mixer.SetGroupGain(fl::AudioMixer::Group::music, mix.Float("music", 1.0f));
    mixer.SetHeadroom(mix.Float("headroom", 1.0f));
    // Values missing from "duck" come from a newly made Duck, not from what the mixer had before.
    if (mix.Has("duck")) {
      const fl::ContentReader d = mix.Child("duck");
      fl::AudioMixer::Duck duck;
      duck.level = d.Float("level", duck.level);
      duck.attack = d.Float("attack", duck.attack);
      duck.release = d.Float("release", duck.release);
      mixer.SetDuck(duck);
    }
  }
  if (file.Has("music")) {
    const fl::ContentReader m = file.Child("music");
    layer.menuMusic = m.String("menu", layer.menuMusic);
    layer.fightMusic = m.String("fight", layer.fightMusic);
    layer.bossMusic = m.String("boss", layer.bossMusic);
    layer.crossFade = m.Float("crossFade", layer.crossFade);
  }
  const std::vector<fl::ContentReader> events = file.Array("events");
  for (std::size_t n = 0; n < events.size(); ++n) {
    const fl::ContentReader& e = events[n];
    const std::string name = e.RequireString("event");
    const std::string clipName = e.RequireString("clip");
    const float volume = e.Float("volume", 1.0f);
    const bool ducks = e.Bool("ducksMusic");
    // A missing or mistyped field ends the loop, and its message is logged after it. Entries
    // already filled in stay. An unknown event or clip name, by contrast, skips just that entry.
    if (!file.Ok()) break;
    const auto event = EventSounds::EventFromName(name);
    if (!event) {
      Fail(file, e.Path() + ".event",
           "expected button, coin, upgrade, boostStart, boostEnd, win, lose, bossEntrance or hitTaken, "
           "found \"" +
               name + "\"");
      continue;
    }
    // Most of these play long after start-up (a win, a boss): the scene does not wait for them.
    const std::optional<fl::AudioClip> clip = fl::Audio::ClipWhenUsed(clipName);
    if (!clip) {
      Fail(file, e.Path() + ".clip",
           "expected the name of a clip of Sounds.json, found \"" + clipName + "\"");
      continue;
    }
    // There is one slot per event, found by the enum's value, so when an event is listed twice the
    // later entry replaces the earlier one.
    EventSounds::Entry& entry = layer.entries[static_cast<std::size_t>(*event)];
    entry.clip = *clip;
    // Finite volumes are held between 0 and 4, so 6 becomes 4 and -1 becomes 0. The finite test
    // comes first because clamp would let a NaN through.
    entry.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 4.0f) : 1.0f;
    entry.ducksMusic = ducks;
    // Without this, a second entry for the same event would add its steps to those of the first.
    entry.pitchSteps.clear();
    const nlohmann::json& item = json->at("events").at(n);
    if (const auto it = item.find("pitchSteps"); it != item.end()) {
      if (!it->is_array()) {
        Fail(file, e.Path() + ".pitchSteps", "expected a list of semitones");
        continue;
      }
      // Bad steps are logged and left out one by one, and good ones are limited to 48 semitones,
      // four octaves, either way: [0, "x", 60] gives 0 and 48.
      for (const nlohmann::json& step : *it)
        if (step.is_number() && std::isfinite(step.get<double>()))
          entry.pitchSteps.push_back(std::clamp(step.get<float>(), -48.0f, 48.0f));
        else
          Fail(file, e.Path() + ".pitchSteps", "expected semitones as numbers, found " + step.dump());
    }
  }
  if (!file.Ok()) fl::Log::Error(file.Error());
}

// Builds a "Particles" root with the manager and, below it, one effect object per entry. Each
// entry names an effect file, may patch its values and may add further effects as layers.
bool BuildParticles(fl::Scene& scene) {
  const auto json = LoadContent("ParticleEffects");
  if (!json) return false;
  const fl::ContentReader file("ParticleEffects.json", *json);
  fl::SceneObject& root = scene.CreateObject("Particles");
  auto& manager = root.AddComponent<ParticleManager>();
  const std::vector<fl::ContentReader> effects = file.RequireArray("effects");
  for (std::size_t n = 0; n < effects.size() && file.Ok(); ++n) {
    const fl::ContentReader& e = effects[n];
    const std::string type = e.RequireString("type");
    const std::string effectName = e.RequireString("effect");
    if (!file.Ok()) break;
    ParticleManager::ParticleClass entry;
    bool known = false;
    // As with the sounds, the table index becomes the enum value, so the order of
    // kParticleTypeNames must follow ParticleType.
    for (std::size_t i = 0; i < ParticleManager::kParticleTypeNames.size(); ++i)
      if (ParticleManager::kParticleTypeNames[i] == type) {
        entry.particleType = static_cast<ParticleManager::ParticleType>(i);
        known = true;
      }
    if (!known) {
      Fail(file, e.Path() + ".type",
           "expected an effect type (lightP, heavyP, lightE, heavyE, kick, upgrade), found \"" + type + "\"");
      return false;
    }
    entry.name = type;
    // Loaded anew for each entry and not const, so patching it changes this entry's effect alone,
    // even when another entry uses the same file.
    auto effectJson = LoadContent("Effects/" + effectName);
    if (!effectJson) return false;
    // An entry may change a few values of the effect it is made from.
    const nlohmann::json& item = json->at("effects").at(n);
    // This is a JSON merge patch: objects merge key by key, a null removes its key, and an array
    // replaces the old one whole. It must come before the settings are parsed.
    if (item.contains("overrides")) effectJson->merge_patch(item.at("overrides"));
    std::string error;
    const auto settings = fl::ParticleEffectSettings::FromContent(
        fl::ContentReader("Effects/" + effectName + ".json", *effectJson), &error);
    if (!settings) {
      fl::Log::Error(error);
      return false;
    }
    fl::SceneObject& object = scene.CreateObject(type + " Effect", &root.GetTransform());
    // A fault in either vector shows only at the next Ok() test, in the loop condition or after
    // the loop.
    object.GetTransform().SetLocalPosition(e.Vec3("position"));
    object.GetTransform().SetLocalEulerAngles(e.Vec3("rotation"));
    entry.particleSystem = &object.AddComponent<fl::ParticleEffect>(*settings);
    // Layers play with it, nested under it: a spark's saturated rim around its bright core.
    if (item.contains("layers")) {
      const nlohmann::json& layers = item.at("layers");
      if (!layers.is_array()) {
        Fail(file, e.Path() + ".layers", "expected a list of effect names");
        return false;
      }
      // Layers are read from their files unchanged; the entry's overrides do not reach them. They
      // get no position of their own and so follow the effect they hang under.
      for (const nlohmann::json& layer : layers) {
        if (!layer.is_string()) {
          Fail(file, e.Path() + ".layers", "expected a list of effect names");
          return false;
        }
        const std::string layerName = layer.get<std::string>();
        const auto layerJson = LoadContent("Effects/" + layerName);
        if (!layerJson) return false;
        const auto layerSettings = fl::ParticleEffectSettings::FromContent(
            fl::ContentReader("Effects/" + layerName + ".json", *layerJson), &error);
        if (!layerSettings) {
          fl::Log::Error(error);
          return false;
        }
        scene.CreateObject(layerName, &object.GetTransform())
            .AddComponent<fl::ParticleEffect>(*layerSettings);
      }
    }
    manager.particleClasses.push_back(std::move(entry));
  }
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  return true;
}

// Malformed world content stops the run with the message already logged.
void StopStartUp() {
  // A scene can be built with no engine running; there is then nothing to stop and the logged
  // error is all that happens.
  if (fl::Engine::HasCurrent()) fl::Engine::Current().QuitWithError();
}

}  // namespace

void BuildWorld(fl::Scene& scene) {
  // The first failure skips the builders after it in this condition, so only one of them reports
  // errors. BuildEventSounds returns nothing and therefore cannot stop the run.
  if (!BuildEnvironment(scene) || !BuildSounds(scene) || !BuildParticles(scene)) StopStartUp();
  BuildEventSounds(scene);
}
