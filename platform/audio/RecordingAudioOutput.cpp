/*
 * Keeps a bounded record of started sounds and mixes only when Render is called. The mixer from
 * Open is borrowed, not owned, so it must stay alive until Close, after which Render gives zeros.
 */
#include "platform/audio/RecordingAudioOutput.h"

#include <algorithm>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Engine.h"

namespace fl {

bool RecordingAudioOutput::Open(AudioMixer& mixer) {
  mixer_ = &mixer;
  return true;
}

void RecordingAudioOutput::Close() { mixer_ = nullptr; }

void RecordingAudioOutput::SoundStarted(const AudioClip& clip, float volume, float pitch, bool oneShot) {
  const std::int64_t frame = Engine::HasCurrent() ? Engine::Current().GetClock().FrameCount() : 0;
  // At 2048 entries the oldest 1024 go in one erase, so the rest are shifted once per 1024 sounds
  // instead of at each one.
  if (played_.size() >= kMaxRecorded)
    played_.erase(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(kMaxRecorded / 2));
  played_.push_back(PlayedSound{clip.Name(), volume, pitch, frame, oneShot});
}

int RecordingAudioOutput::Count(const std::string& clip) const {
  return static_cast<int>(
      std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& p) { return p.clip == clip; }));
}

void RecordingAudioOutput::Render(float* out, int frames) {
  if (!out || frames <= 0) return;
  if (mixer_)
    mixer_->Mix(out, frames);
  else
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
}

}  // namespace fl
