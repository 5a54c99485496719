/*
 * Plays one random clip for a requested sound type and then blocks that type briefly. OnStart
 * sizes the per-type tables from the number of entries and makes one source per entry, so a type's
 * numeric value is its index everywhere except in the entry list, which GetClip searches by type.
 * The static PlaySound goes through the current instance, checks the block and plays at once or
 * through a routine, while OnUpdate counts the blocks down.
 */
#include "world/SoundManager.h"

#include <fmt/format.h>

#include "platform/audio/AudioSource.h"
#include "platform/content/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

SoundManager* SoundManager::scr = nullptr;

namespace {

enum Fault : unsigned { kNoEntry = 1u, kNoClips = 2u };

}  // namespace

std::string_view SoundManager::SoundTypeName(SoundType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < kSoundTypeNames.size() ? kSoundTypeNames[i] : std::string_view{};
}

void SoundManager::OnCreate() { scr = this; }

void SoundManager::OnDestroy() {
  // A newer instance may already have taken the pointer, so only the current holder clears it.
  if (scr == this) scr = nullptr;
}

void SoundManager::OnStart() {
  scr = this;
  soundCounts = static_cast<int>(sounds.size());
  t.assign(static_cast<std::size_t>(soundCounts), 0.0f);
  // Every type starts blocked, so nothing plays until SetTime has counted kBlockTime once.
  canPlay.assign(static_cast<std::size_t>(soundCounts), false);
  reported_.assign(static_cast<std::size_t>(soundCounts), 0u);
  CreateAudioScource();
}

void SoundManager::CreateAudioScource() {
  audioSource.clear();
  for (int i = 0; i < soundCounts; ++i) {
    fl::SceneObject& child = GetScene().CreateObject(fmt::format("Audio Source {}", i), &GetTransform());
    auto& source = child.AddComponent<fl::AudioSource>();
    // Named for a recording of the run: the punch types come before the kicks.
    source.SetKind(i < static_cast<int>(SoundType::kick1) ? "punch" : "kick");
    audioSource.push_back(&source);
  }
}

void SoundManager::OnUpdate() { SetTime(); }

void SoundManager::SetTime() {
  const float dt = fl::Clock::Current().FrameTime();
  for (int i = 0; i < soundCounts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Time accumulates only while a type is blocked, and the reset on release lets the next block
    // count from zero. With frames of 0.03 seconds the sums are 0.03, 0.06 and 0.09, so the type
    // is freed on the third frame.
    if (canPlay[k]) continue;
    t[k] += dt;
    if (t[k] >= kBlockTime) {
      canPlay[k] = true;
      t[k] = 0.0f;
    }
  }
}

void SoundManager::PlaySound(SoundType sound, float volume, float pitch, float delay) {
  if (!scr) return;
  const int i = scr->IndexOf(sound);
  // The block is tested at the time of the request only. A delayed sound is not tested again when
  // its wait ends, and it blocks its type from that moment, not from the request.
  if (i < 0 || !scr->canPlay[static_cast<std::size_t>(i)]) return;
  if (delay != 0.0f)
    scr->StartRoutine(scr->SoundDelay(sound, volume, delay, pitch));
  else
    scr->_PlaySound(sound, volume, pitch);
}

fl::Routine SoundManager::SoundDelay(SoundType sound, float volume, float delay, float pitch) {
  co_await fl::WaitSeconds(delay);
  _PlaySound(sound, volume, pitch);
}

void SoundManager::_PlaySound(SoundType sound, float volume, float pitch) {
  const int i = IndexOf(sound);
  if (i < 0) return;
  const std::vector<fl::AudioClip>* clips = GetClip(sound);
  if (!clips) {
    ReportOnce(
        i, kNoEntry,
        fmt::format("Sounds: no entry serves the sound type {}; it plays nothing", SoundTypeName(sound)));
    return;
  }
  if (clips->empty()) {
    ReportOnce(i, kNoClips,
               fmt::format("Sounds: the entry of the sound type {} has no clips; it plays nothing",
                           SoundTypeName(sound)));
    return;
  }
  fl::AudioSource* source = audioSource[static_cast<std::size_t>(i)];
  source->SetPitch(pitch);
  // The entry must have clips by this point, as the pick indexes straight into them.
  const int pick = fl::Random::Range(0, static_cast<int>(clips->size()));
  source->PlayOneShot((*clips)[static_cast<std::size_t>(pick)], volume);
  canPlay[static_cast<std::size_t>(i)] = false;
}

const std::vector<fl::AudioClip>* SoundManager::GetClip(SoundType type) const {
  if (soundCounts == 0) return nullptr;
  for (const Sounds& s : sounds)
    if (s.sound == type) return &s.audioClip;
  return nullptr;
}

int SoundManager::IndexOf(SoundType sound) {
  const int value = static_cast<int>(sound);
  // Before start-up the tables are empty: every type counts as blocked, silently.
  if (!IsStarted()) return -1;
  if (value >= 0 && value < soundCounts && static_cast<std::size_t>(value) < audioSource.size()) return value;
  // Values 0 to 31 have a bit each, and anything outside shares bit 31, so a bad value cannot
  // cause an invalid shift.
  const unsigned bit = value >= 0 && value < 32 ? 1u << value : 1u << 31;
  if (!(reportedPast_ & bit)) {
    reportedPast_ |= bit;
    fl::Log::Error(fmt::format("Sounds: sound type {} is past the {} sound entries; it plays nothing", value,
                               soundCounts));
  }
  return -1;
}

void SoundManager::ReportOnce(int type, int fault, std::string_view message) {
  // Each type keeps its own mask of Fault bits, so a missing entry and an empty one are logged
  // separately, once each.
  unsigned& seen = reported_[static_cast<std::size_t>(type)];
  if (seen & static_cast<unsigned>(fault)) return;
  seen |= static_cast<unsigned>(fault);
  fl::Log::Error(message);
}
