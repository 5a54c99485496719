/*
 * Connects an AudioMixer to the page's audio through a file-wide pointer, because the exported C
 * function that asks for samples carries no object. The mixer is not owned and must stay alive
 * while it is open.
 */
#include "platform/backend/web/WebAudioOutput.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/audio/AudioMixer.h"
#include "platform/backend/web/WebLibrary.h"

namespace fl {

namespace {
AudioMixer* g_mixer = nullptr;
}  // namespace

bool WebAudioOutput::Open(AudioMixer& mixer) {
  Close();
  mixer_ = &mixer;
  g_mixer = &mixer;
  fl_web_audio_open(mixer.SampleRate());
  return true;
}

void WebAudioOutput::Close() {
  if (!mixer_) return;
  fl_web_audio_close();
  // Another output may have opened since; its mixer then stays in place.
  if (g_mixer == mixer_) g_mixer = nullptr;
  mixer_ = nullptr;
}

void WebAudioOutput::Mix(float* interleavedStereo, int frames) {
  if (g_mixer) {
    g_mixer->Mix(interleavedStereo, frames);
  } else {
    std::fill(interleavedStereo, interleavedStereo + 2 * frames, 0.0f);
  }
}

}  // namespace fl

extern "C" EMSCRIPTEN_KEEPALIVE void fl_web_audio_mix(float* interleavedStereo, int frames) {
  fl::WebAudioOutput::Mix(interleavedStereo, frames);
}
