// What a long headless run keeps must stay bounded: the soak checks the whole game, this the
// parts found growing.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/RecordingAudioOutput.h"

namespace {

TEST(CrashLongRun, TheSoundRecordKeepsTheMostRecentSoundsWithinItsCap) {
  fl::RecordingAudioOutput recorder;
  const fl::AudioClip punch("punch", 8000, std::vector<float>(8, 0.0f));
  const fl::AudioClip last("last", 8000, std::vector<float>(8, 0.0f));
  const std::size_t total = 3 * fl::RecordingAudioOutput::kMaxRecorded + 17;
  for (std::size_t i = 0; i < total; ++i) recorder.SoundStarted(punch, 1.0f, 1.0f, true);
  recorder.SoundStarted(last, 0.5f, 2.0f, true);
  ASSERT_LE(recorder.Played().size(), fl::RecordingAudioOutput::kMaxRecorded);
  EXPECT_GE(recorder.Played().size(), fl::RecordingAudioOutput::kMaxRecorded / 2);
  EXPECT_EQ(recorder.Played().back().clip, "last");
  EXPECT_FLOAT_EQ(recorder.Played().back().pitch, 2.0f);
  EXPECT_EQ(recorder.Count("last"), 1);
}

}  // namespace
