#include "platform/backend/sdl/SdlAudioOutput.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <string_view>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace fl {

namespace {

// Drivers that accept a device but play nowhere a person can hear.
bool IsSilentDriver(std::string_view driver) { return driver == "dummy" || driver == "disk"; }

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(AudioMixer& mixer) {
  Close();
  openError_.clear();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    openError_ = fmt::format("no audio driver: {}", SDL_GetError());
    Log::Info("Audio: " + openError_);
    return false;
  }
  audioStarted_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string driverName = driver ? driver : "none";
  if (IsSilentDriver(driverName)) {
    openError_ = fmt::format("SDL's '{}' audio driver plays nothing", driverName);
    Log::Info("Audio: " + openError_);
    Close();
    return false;
  }

  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof want);
  want.freq = mixer.SampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  std::memset(&have, 0, sizeof have);
  // No changes allowed: SDL converts to whatever the device really takes, so the callback
  // always sees float stereo at the mixer's rate.
  mixer_ = &mixer;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    openError_ = fmt::format("cannot open the audio device on driver '{}': {}", driverName, SDL_GetError());
    Log::Info("Audio: " + openError_);
    Close();
    return false;
  }
  description_ = fmt::format("{}, {} Hz, {} frames", driverName, have.freq, have.samples);
  Log::Info("Audio: playing on " + description_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_ != 0) {
    // Returns only after the device's thread has stopped calling back.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  mixer_ = nullptr;
  if (audioStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    // The last SDL user to go shuts SDL down (the window may have gone first).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int length) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  float* out = reinterpret_cast<float*>(stream);
  const int frames = length / static_cast<int>(2 * sizeof(float));
  if (output->mixer_)
    output->mixer_->Mix(out, frames);
  else
    std::memset(stream, 0, static_cast<size_t>(length));
}

}  // namespace fl
