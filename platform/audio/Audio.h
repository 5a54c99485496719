#pragma once
// The game's audio: the one mixer, where its output goes, and the clips by name.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/RecordingAudioOutput.h"

namespace fl {

// Game thread only. Until a device output is set (the SDL backend does that when it
// finds a device), a RecordingAudioOutput is in place: sounds are recorded, not heard.
class Audio {
 public:
  static constexpr int kDefaultSampleRate = 48000;

  // The mixer, created at kDefaultSampleRate on first use.
  static AudioMixer& Mixer();
  static AudioOutput& Output();
  // Closes the current output and opens `output` on the mixer. When it cannot open (or is
  // null) a recorder takes its place, a warning is logged and false is returned.
  static bool SetOutput(std::unique_ptr<AudioOutput> output);
  // The current output when it is a recorder, else nullptr.
  static RecordingAudioOutput* Recorder();

  // Starts a voice on the mixer and tells the output (and a recording) what started.
  static AudioMixer::VoiceId Play(const AudioClip& clip, const AudioMixer::VoiceSettings& settings,
                                  bool oneShot);
  // Cross-fades the music to the song of that name ("" for silence), telling a recording;
  // asking for the song already playing changes nothing. False for an unknown name.
  static bool PlayMusic(std::string_view song, float fadeSeconds);

  // Synthesises every clip described in content/<resource>.json at the mixer's rate (on a
  // few threads) and keeps them by name. On failure keeps what it had, logs and returns false.
  static bool LoadSynthesisedClips(std::string* error = nullptr, std::string_view resource = "Sounds");
  // The same on worker threads, so that start-up does not wait for it. A lookup waits only
  // for the clip it asks for (making it itself when no worker has begun it). A file that
  // cannot be read keeps none of its clips; that, or a clip that comes out silent, is
  // logged when the clip is asked for.
  static void StartSynthesisingClips(std::string_view resource = "Sounds");
  // Waits until every clip being made is in.
  static void WaitForClips();
  // Keeps a clip under its name, replacing one of the same name (also one still being made).
  static void AddClip(AudioClip clip);
  // The clip of that name, or nullptr. The pointer stays valid until Reset.
  static const AudioClip* FindClip(std::string_view name);
  // The clip of that name without waiting for it: when it is still being made, a deferred
  // clip that waits for it (or makes it) where it is first played or measured, on the game
  // thread; an error in making it is logged then and the clip is empty. Nothing for a name
  // no clip has. For a scene that keeps clips it does not play yet.
  static std::optional<AudioClip> ClipWhenUsed(std::string_view name);
  // The clips kept, counting those still being made.
  static int ClipCount();

  // Closes the output, then starts over: a new mixer at `sampleRate`, a recorder, no clips.
  // Clips still being made are abandoned.
  static void Reset(int sampleRate = kDefaultSampleRate);
};

}  // namespace fl
