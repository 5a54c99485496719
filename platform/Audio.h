#pragma once
// The game's audio: the one mixer, where its output goes, and the clips by name.
#include <memory>
#include <string>
#include <string_view>

#include "platform/AudioClip.h"
#include "platform/AudioMixer.h"
#include "platform/AudioOutput.h"
#include "platform/RecordingAudioOutput.h"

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

  // Starts a voice on the mixer and tells the output what started.
  static AudioMixer::VoiceId Play(const AudioClip& clip, const AudioMixer::VoiceSettings& settings,
                                  bool oneShot);

  // Synthesises every clip described in content/<resource>.json at the mixer's rate and
  // keeps them by name. On failure keeps what it had, logs and returns false.
  static bool LoadSynthesisedClips(std::string* error = nullptr, std::string_view resource = "Sounds");
  // The same on a worker thread, so that start-up does not wait for it; every clip lookup
  // waits for the worker to finish first. Failures are logged when the clips are taken in.
  static void StartSynthesisingClips(std::string_view resource = "Sounds");
  // Keeps a clip under its name, replacing one of the same name.
  static void AddClip(AudioClip clip);
  // The clip of that name, or nullptr. The pointer stays valid until Reset.
  static const AudioClip* FindClip(std::string_view name);
  static int ClipCount();

  // Closes the output, then starts over: a new mixer at `sampleRate`, a recorder, no clips.
  static void Reset(int sampleRate = kDefaultSampleRate);
};

}  // namespace fl
