/*
 * Turns the mixer's output into a 16-bit WAV and logs sounds and song changes as JSON lines beside
 * it. One static Recording is shared by all the functions, and its open wav pointer is what marks
 * a recording as running. Start opens both files, Pump moves frames through Append after a game
 * frame, and Stop drains what is left, logs a summary and completes the header. The count of
 * frames written is also the clock, so a line's time is the point the WAV had reached at the last
 * Pump.
 */
#include "platform/audio/AudioRecording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace fl {
namespace {

constexpr float kKeptSeconds = 2.0f;

struct Recording {
  std::FILE* wav = nullptr;
  std::FILE* lines = nullptr;
  std::filesystem::path path;
  int sampleRate = 48000;
  std::int64_t frames = 0;
  double due = 0.0;  // frames owed to the file, headless
  bool keeping = false;
  std::vector<float> buffer;
  std::vector<std::int16_t> pcm;
};

Recording& R() {
  static Recording r;
  return r;
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

// The 44-byte header of a 16-bit stereo PCM file holding `frames` frames.
void WriteHeader(std::FILE* f, int rate, std::int64_t frames) {
  // Four bytes a frame. The cap keeps 36 + data within the header's 32-bit sizes, so a longer
  // recording gets a clipped size instead of one that wraps round.
  const auto data = static_cast<std::uint32_t>(std::min<std::int64_t>(frames * 4, 0xFFFFFFF0LL - 36));
  std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(h + 4, 36 + data);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, static_cast<std::uint32_t>(rate));
  Put32(h + 28, static_cast<std::uint32_t>(rate) * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  Put32(h + 40, data);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, f);
  std::fseek(f, 0, SEEK_END);
}

void Append(const float* stereo, int frames) {
  Recording& r = R();
  r.pcm.resize(2 * static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < r.pcm.size(); ++i) {
    const float s = std::clamp(stereo[i], -1.0f, 1.0f);
    // Clamping first keeps the product inside 16 bits: 1.0 gives 32767, -1.0 gives -32767, and 1.7
    // also ends at 32767.
    r.pcm[i] = static_cast<std::int16_t>(std::lround(s * 32767.0f));
  }
  std::fwrite(r.pcm.data(), sizeof(std::int16_t), r.pcm.size(), r.wav);
  r.frames += frames;
}

void Line(const std::string& text) {
  Recording& r = R();
  if (!r.lines) return;
  std::fwrite(text.data(), 1, text.size(), r.lines);
}

// A number as the lines give it: four decimals, without trailing zeros.
std::string Number(double v) {
  // JSON has no infinity or NaN, so those become 0. Otherwise 0.2500 becomes 0.25, and 2.0000
  // shrinks to "2." and gets one zero back.
  if (!std::isfinite(v)) return "0";
  std::string s = fmt::format("{:.4f}", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.push_back('0');
  return s;
}

std::string Text(std::string_view v) { return nlohmann::json(std::string(v)).dump(); }

}  // namespace

bool AudioRecording::Start(const std::filesystem::path& wav, std::string* error) {
  // A recording still running is finished first, since its file pointers are about to be replaced.
  Stop();
  Recording& r = R();
  std::filesystem::path lines = wav;
  lines += ".jsonl";
  r.wav = std::fopen(wav.string().c_str(), "wb");
  r.lines = r.wav ? std::fopen(lines.string().c_str(), "wb") : nullptr;
  if (!r.wav || !r.lines) {
    if (error) *error = "cannot write " + (r.wav ? lines : wav).string();
    // lines is null on either path into this block, so only the WAV may need closing; clearing it
    // keeps Active false.
    if (r.wav) std::fclose(r.wav);
    r.wav = nullptr;
    return false;
  }
  r.path = wav;
  r.sampleRate = Audio::Mixer().SampleRate();
  r.frames = 0;
  r.due = 0.0;
  r.keeping = false;
  // Holds the header's 44 bytes so that samples land after them; Stop writes the real sizes over
  // it.
  WriteHeader(r.wav, r.sampleRate, 0);
  const std::string song = Audio::Mixer().CurrentMusic();
  if (!song.empty()) MusicChanged(song, 0.0f);
  return true;
}

bool AudioRecording::Active() { return R().wav != nullptr; }

double AudioRecording::Time() {
  const Recording& r = R();
  return static_cast<double>(r.frames) / static_cast<double>(r.sampleRate);
}

std::int64_t AudioRecording::FramesWritten() { return R().frames; }

void AudioRecording::Pump(double seconds) {
  Recording& r = R();
  if (!r.wav) return;
  AudioMixer& mixer = Audio::Mixer();
  constexpr int kChunk = 1024;
  r.buffer.resize(2 * static_cast<std::size_t>(kChunk));
  if (Audio::Output().PlaysSound()) {
    // The device pulls the mix; its output is kept for us.
    if (!r.keeping) {
      mixer.KeepOutput(kKeptSeconds);
      r.keeping = true;
    }
    for (int n; (n = mixer.TakeKeptOutput(r.buffer.data(), kChunk)) > 0;) Append(r.buffer.data(), n);
    return;
  }
  if (r.keeping) {
    mixer.KeepOutput(0.0f);
    r.keeping = false;
  }
  // The fraction of a frame carries over: 0.0167 s at 48000 owes 801.6 frames, so 801 are written
  // and 0.6 waits for the next call.
  r.due += std::max(0.0, seconds) * static_cast<double>(r.sampleRate);
  while (r.due >= 1.0) {
    const int n = static_cast<int>(std::min<double>(kChunk, std::floor(r.due)));
    mixer.Mix(r.buffer.data(), n);
    Append(r.buffer.data(), n);
    r.due -= n;
  }
}

void AudioRecording::Stop() {
  Recording& r = R();
  if (!r.wav) return;
  if (r.keeping) {
    // Drained before keeping is turned off, and before the summary and the header read the frame
    // count.
    Pump(0.0);
    Audio::Mixer().KeepOutput(0.0f);
    r.keeping = false;
  }
  const AudioMixer& mixer = Audio::Mixer();
  Line(fmt::format(
      "{{\"time\":{},\"kind\":\"summary\",\"limitedBlocks\":{},\"blocks\":{},\"droppedFrames\":{}}}\n",
      Number(Time()), mixer.LimitedBlocks(), mixer.Blocks(), mixer.DroppedKeptFrames()));
  WriteHeader(r.wav, r.sampleRate, r.frames);
  // Read before fclose, after which the streams' error flags are gone.
  const bool failed = std::ferror(r.wav) != 0 || std::ferror(r.lines) != 0;
  std::fclose(r.wav);
  std::fclose(r.lines);
  r.wav = r.lines = nullptr;
  if (failed) Log::Warning("Audio: the recording " + r.path.string() + " could not be written whole");
}

void AudioRecording::SoundStarted(const AudioClip& clip, const AudioMixer::VoiceSettings& s) {
  if (!Active()) return;
  // Playing time as heard: a 3 s clip at pitch 2 lasts 1.5 s. The floor keeps a zero pitch from
  // dividing by zero.
  const double duration = static_cast<double>(clip.Duration() / std::max(s.pitch, 1.0f / 64.0f));
  Line(fmt::format(
      "{{\"time\":{},\"kind\":{},\"clip\":{},\"volume\":{},\"pitch\":{},\"duration\":{},\"group\":{}}}\n",
      Number(Time()), Text(s.kind ? s.kind : "sound"), Text(clip.Name()),
      Number(static_cast<double>(s.volume * s.sourceVolume)), Number(static_cast<double>(s.pitch)),
      Number(duration), Text(s.group == AudioMixer::Group::music ? "music" : "effects")));
}

void AudioRecording::MusicChanged(std::string_view song, float fadeSeconds) {
  if (!Active()) return;
  Line(fmt::format("{{\"time\":{},\"kind\":\"music\",\"clip\":{},\"volume\":1.0,\"fade\":{}}}\n",
                   Number(Time()), Text(song), Number(static_cast<double>(fadeSeconds))));
}

}  // namespace fl
