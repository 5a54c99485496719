#pragma once
// Plays the short sound effects of the fight by type: one random clip of the type on the
// type's own source, then the type is blocked for 0.08 seconds so quick hits do not pile up.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace fl {
class AudioSource;
}

class SoundManager : public fl::Component {
 public:
  enum class SoundType {
    punch = 0,
    punch1 = 1,
    punch2 = 2,
    punch3 = 3,
    punch4 = 4,
    punch5 = 5,
    kick1 = 6,
    kick2 = 7
  };
  static constexpr std::array<std::string_view, 8> kSoundTypeNames{"punch",  "punch1", "punch2", "punch3",
                                                                   "punch4", "punch5", "kick1",  "kick2"};
  // The name of a type ("" for a value outside the table).
  static std::string_view SoundTypeName(SoundType type);

  // One sound entry: the type it serves and the clips one of which plays.
  struct Sounds {
    std::string soundName;
    SoundType sound = SoundType::punch;
    std::vector<fl::AudioClip> audioClip;
  };

  // How long a type stays blocked after it played, in seconds of frame time.
  static constexpr float kBlockTime = 0.08f;

  // Plays a sound of the type at this volume scale and pitch, after `delay` seconds of game
  // time (0 = now); dropped while the type is blocked.
  static void PlaySound(SoundType sound, float volume, float pitch, float delay);

  // One source per entry, each on its own child object, indexed by the type's value.
  std::vector<fl::AudioSource*> audioSource;
  std::vector<Sounds> sounds;
  int soundCounts = 0;
  std::vector<float> t;
  std::vector<bool> canPlay;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static SoundManager* scr;

  void _PlaySound(SoundType sound, float volume, float pitch);
  fl::Routine SoundDelay(SoundType sound, float volume, float delay, float pitch);
  // The clips of the first entry serving the type, or nullptr.
  const std::vector<fl::AudioClip>* GetClip(SoundType type) const;
  void SetTime();
  void CreateAudioScource();
  // Index of the type into the per-type tables, or -1 (logged once) when past them.
  int IndexOf(SoundType sound);
  void ReportOnce(int type, int fault, std::string_view message);

  std::vector<unsigned> reported_;
  unsigned reportedPast_ = 0;
};
