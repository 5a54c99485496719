/*
 * Holds one process-wide mixer, output and name-to-clip map, reached through a single static
 * state. Clips are synthesised either on the calling thread or on a worker whose result waits in a
 * future; lookups, counts and additions first take that result in, so the worker itself never
 * touches the map. A played clip goes to the mixer and is then reported to the output.
 */
#include "platform/Audio.h"

#include <future>
#include <map>
#include <optional>
#include <vector>

#include "platform/Log.h"
#include "platform/SoundSynth.h"

namespace fl {
namespace {

struct State {
  std::unique_ptr<AudioMixer> mixer;
  std::unique_ptr<AudioOutput> output;
  std::map<std::string, AudioClip, std::less<>> clips;
  // Clips being synthesised on a worker thread, with the message of a failure.
  std::future<std::pair<std::optional<std::vector<AudioClip>>, std::string>> pending;

  // Runs before the members are destroyed, so the output is closed while the mixer it was opened
  // on still exists.
  ~State() { CloseOutput(); }
  void CloseOutput() {
    if (output) output->Close();
    output.reset();
  }
  AudioMixer& EnsureMixer() {
    if (!mixer) mixer = std::make_unique<AudioMixer>(Audio::kDefaultSampleRate);
    return *mixer;
  }
  AudioOutput& EnsureOutput() {
    if (!output) {
      output = std::make_unique<RecordingAudioOutput>();
      output->Open(EnsureMixer());
    }
    return *output;
  }
};

State& S() {
  static State state;
  return state;
}

// Takes in the clips of a finished (or still running) background synthesis.
void TakePendingClips() {
  State& s = S();
  if (!s.pending.valid()) return;
  // Blocks until the worker is done and leaves the future invalid, so each result is taken in
  // once.
  auto [clips, message] = s.pending.get();
  if (!clips) {
    Log::Error("Audio: " + message);
    return;
  }
  for (AudioClip& c : *clips) {
    // Copied out first, because the clip is moved from in the next call.
    std::string name = c.Name();
    s.clips.insert_or_assign(std::move(name), std::move(c));
  }
}

}  // namespace

AudioMixer& Audio::Mixer() { return S().EnsureMixer(); }

AudioOutput& Audio::Output() { return S().EnsureOutput(); }

bool Audio::SetOutput(std::unique_ptr<AudioOutput> output) {
  State& s = S();
  s.CloseOutput();
  if (output && output->Open(s.EnsureMixer())) {
    s.output = std::move(output);
    return true;
  }
  Log::Warning("Audio: no audio device could be opened; sounds are recorded, not played");
  s.EnsureOutput();
  return false;
}

RecordingAudioOutput* Audio::Recorder() { return dynamic_cast<RecordingAudioOutput*>(&Output()); }

AudioMixer::VoiceId Audio::Play(const AudioClip& clip, const AudioMixer::VoiceSettings& settings, bool oneShot) {
  // An empty clip starts no voice and is not reported; the caller gets 0.
  if (clip.Empty()) return 0;
  const AudioMixer::VoiceId id = Mixer().Play(clip, settings);
  Output().SoundStarted(clip, settings.volume * settings.sourceVolume, settings.pitch, oneShot);
  return id;
}

void Audio::StartSynthesisingClips(std::string_view resource) {
  // Assigning over an unfinished future would wait for it and then drop its clips, so they are
  // taken in first.
  TakePendingClips();
  // Read here so that the worker gets a plain number and need not use the mixer.
  const int rate = Mixer().SampleRate();
  S().pending = std::async(std::launch::async, [rate, name = std::string(resource)] {
    std::string message;
    auto clips = SoundSynth::Load(rate, &message, name);
    return std::make_pair(std::move(clips), std::move(message));
  });
}

bool Audio::LoadSynthesisedClips(std::string* error, std::string_view resource) {
  TakePendingClips();
  std::string message;
  auto clips = SoundSynth::Load(Mixer().SampleRate(), &message, resource);
  if (!clips) {
    Log::Error("Audio: " + message);
    if (error) *error = message;
    return false;
  }
  for (AudioClip& c : *clips) AddClip(std::move(c));
  return true;
}

void Audio::AddClip(AudioClip clip) {
  TakePendingClips();
  auto& clips = S().clips;
  std::string name = clip.Name();
  auto it = clips.find(name);
  // Assigning in place keeps the map node, so a pointer from FindClip stays valid and now shows
  // the new clip.
  if (it != clips.end()) it->second = std::move(clip);
  else clips.emplace(std::move(name), std::move(clip));
}

const AudioClip* Audio::FindClip(std::string_view name) {
  TakePendingClips();
  auto& clips = S().clips;
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : &it->second;
}

int Audio::ClipCount() {
  TakePendingClips();
  return static_cast<int>(S().clips.size());
}

void Audio::Reset(int sampleRate) {
  State& s = S();
  // Lets the worker finish, then discards its clips without taking them in.
  if (s.pending.valid()) s.pending.wait();
  s.pending = {};
  // Must come before the mixer is replaced, as the output was opened on the old one.
  s.CloseOutput();
  s.clips.clear();
  s.mixer = std::make_unique<AudioMixer>(sampleRate);
  s.EnsureOutput();
}

}  // namespace fl
