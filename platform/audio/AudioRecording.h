#pragma once
// A development recording of what the game plays: the mixed output as a WAV file and one JSON
// line per sound started, for listening to a run and measuring it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

namespace fl {

// Game thread only. The WAV is 16-bit stereo PCM at the mixer's rate; FILE.jsonl (the WAV's
// name with ".jsonl" added) gets {"time", "kind", "clip", "volume", "pitch", "duration"} for
// every sound started, the time in seconds of the recording, and a "music" line for every
// change of song. Headless (no device) the recording pulls the mix itself, one frame's time at
// a time, so the file holds exactly the run; with a device it takes what the device played.
class AudioRecording {
 public:
  // Opens both files (replacing them); false with `error` when one cannot be written.
  static bool Start(const std::filesystem::path& wav, std::string* error);
  // Writes what is still due and completes the WAV's header.
  static void Stop();
  static bool Active();
  // Brings the recording up to date after a frame that lasted `seconds` of real time.
  static void Pump(double seconds);
  // Seconds recorded so far.
  static double Time();
  // Stereo frames in the file so far.
  static std::int64_t FramesWritten();

  // Called by Audio for every sound started and every change of song.
  static void SoundStarted(const AudioClip& clip, const AudioMixer::VoiceSettings& settings);
  static void MusicChanged(std::string_view song, float fadeSeconds);
};

}  // namespace fl
