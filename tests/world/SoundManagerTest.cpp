/*
 * Checks how the static SoundManager::PlaySound turns requests into played clips, including its 80
 * ms block for each sound type. Make() installs a manager with a given sound table,
 * PastStartBlock() runs out the block that holds at start-up, and the tests then mix requests with
 * frames and read the outcome through Played(). Time advances only with RunFrame(), by 1/60 s a
 * frame, so every delay is counted in frames. The audio state is static and is therefore reset
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Random.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "world/SoundManager.h"

namespace {

using Type = SoundManager::SoundType;

fl::AudioClip Clip(const std::string& name) {
  return fl::AudioClip(name, 48000, std::vector<float>(64, 0.1f));
}

// One entry per type, each with the clip named after its type.
std::vector<SoundManager::Sounds> AllEntries() {
  // Entry i serves type i and carries its name, so a played clip's name tells which entry was
  // used. BrokenCases() relies on the same order when it damages single entries.
  std::vector<SoundManager::Sounds> out;
  for (std::size_t i = 0; i < SoundManager::kSoundTypeNames.size(); ++i) {
    const std::string name(SoundManager::kSoundTypeNames[i]);
    out.push_back({name, static_cast<Type>(i), {Clip(name)}});
  }
  return out;
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { fl::Audio::Reset(); }
  void TearDown() override { fl::Audio::Reset(); }

  SoundManager& Make(std::vector<SoundManager::Sounds> entries) {
    auto& m = engine.CurrentScene().CreateObject("Sounds").AddComponent<SoundManager>();
    // Filled after the component is added but before its first frame runs.
    m.sounds = std::move(entries);
    return m;
  }
  // Runs frames until the first blocking after start-up is over (five frames of 1/60 s).
  void PastStartBlock() {
    // Four frames make only 0.067 s, short of the 0.08 s block; the fifth brings 0.083 s.
    for (int i = 0; i < 5; ++i) engine.RunFrame();
  }
  const std::vector<fl::PlayedSound>& Played() { return fl::Audio::Recorder()->Played(); }

  fl::HeadlessBackend backend{1.0 / 60.0};
  fl::Engine engine{backend};
  fl::LogCapture log;
};

TEST_F(SoundManagerTest, EveryTypeIsBlockedForTheFirstEightyMilliseconds) {
  SoundManager& m = Make(AllEntries());
  for (int frame = 1; frame <= 4; ++frame) {
    engine.RunFrame();
    // Asked for in each blocked frame. If such requests were queued, they would add to the single
    // play counted below.
    SoundManager::PlaySound(Type::punch, 1.0f, 1.0f, 0.0f);
  }
  EXPECT_TRUE(Played().empty());
  engine.RunFrame();  // 5/60 s >= 0.08 s
  SoundManager::PlaySound(Type::punch, 1.0f, 1.0f, 0.0f);
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_EQ(Played()[0].clip, "punch");
  EXPECT_EQ(m.soundCounts, 8);
  EXPECT_EQ(m.audioSource.size(), 8u);
}

TEST_F(SoundManagerTest, SameTypeTwiceInOneFramePlaysOnceAndBlocksForEightyMilliseconds) {
  Make(AllEntries());
  PastStartBlock();
  SoundManager::PlaySound(Type::kick1, 1.0f, 1.0f, 0.0f);
  SoundManager::PlaySound(Type::kick1, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(Played().size(), 1u);
  // Four more requests arrive during the block, and the type is free again five frames after the
  // play, so a dropped request does not extend the block.
  for (int frame = 1; frame <= 4; ++frame) {
    engine.RunFrame();
    SoundManager::PlaySound(Type::kick1, 1.0f, 1.0f, 0.0f);
  }
  EXPECT_EQ(Played().size(), 1u) << "dropped, not queued, while blocked";
  engine.RunFrame();
  SoundManager::PlaySound(Type::kick1, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(Played().size(), 2u);
}

TEST_F(SoundManagerTest, TwoTypesInOneFrameBothPlayOnTheirOwnSources) {
  SoundManager& m = Make(AllEntries());
  PastStartBlock();
  SoundManager::PlaySound(Type::punch3, 0.5f, 1.25f, 0.0f);
  SoundManager::PlaySound(Type::kick2, 1.0f, 1.0f, 0.0f);
  ASSERT_EQ(Played().size(), 2u);
  EXPECT_EQ(Played()[0].clip, "punch3");
  EXPECT_FLOAT_EQ(Played()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(Played()[0].pitch, 1.25f);
  EXPECT_EQ(Played()[1].clip, "kick2");
  // Sources are indexed by type, punch3 at 3 and kick2 at 7. Pitch belongs to the source, so with
  // a shared one the second request would change the pitch of the first sound.
  EXPECT_FLOAT_EQ(m.audioSource[3]->Pitch(), 1.25f);
  EXPECT_FLOAT_EQ(m.audioSource[7]->Pitch(), 1.0f);
  EXPECT_NE(m.audioSource[3], m.audioSource[7]);
}

TEST_F(SoundManagerTest, DelayedRequestPlaysAfterItsDelayEvenIfTheTypePlayedMeanwhile) {
  SoundManager& m = Make(AllEntries());
  PastStartBlock();
  SoundManager::PlaySound(Type::punch1, 1.0f, 1.0f, 0.09f);  // free now: the routine waits
  SoundManager::PlaySound(Type::punch1, 1.0f, 1.0f, 0.0f);   // plays and blocks
  ASSERT_EQ(Played().size(), 1u);
  for (int frame = 1; frame <= 5; ++frame) engine.RunFrame();  // 0.083 s: free again, delay not over
  // The block ended at 0.08 s but the delay runs to 0.09 s, and five frames reach only 0.083 s.
  EXPECT_EQ(Played().size(), 1u);
  engine.RunFrame();  // 0.1 s of game time: past the 0.09 s delay
  ASSERT_EQ(Played().size(), 2u);
  // Index 1 is punch1.
  EXPECT_FALSE(m.canPlay[1]) << "the delayed play blocks the type afresh";
}

TEST_F(SoundManagerTest, ClipChoiceIsUniformAmongTheEntrysClips) {
  auto entries = AllEntries();
  // Only the entry for punch gets two clips; the others keep their own.
  entries[0].audioClip = {Clip("a"), Clip("b")};
  Make(entries);
  PastStartBlock();
  fl::Random::Seed(11);
  int a = 0;
  const int plays = 200;
  for (int i = 0; i < plays; ++i) {
    SoundManager::PlaySound(Type::punch, 1.0f, 1.0f, 0.0f);
    // Five frames outlast the block, so none of the 200 requests is dropped, as the count below
    // confirms.
    for (int f = 0; f < 5; ++f) engine.RunFrame();
  }
  for (const auto& p : Played()) a += p.clip == "a" ? 1 : 0;
  EXPECT_EQ(static_cast<int>(Played().size()), plays);
  // About 100 of the 200 plays should be clip a; 71 to 129 are accepted. The fixed seed makes the
  // outcome repeatable.
  EXPECT_GT(a, plays * 35 / 100);
  EXPECT_LT(a, plays * 65 / 100);
  EXPECT_EQ(fl::Audio::Recorder()->Count("punch1"), 0);
}

// A damaged sound table, the type to request from it and the error expected in the log.
struct BrokenContent {
  const char* name;
  std::vector<SoundManager::Sounds> entries;
  Type requested;
  const char* message;
};

class SoundContentErrorTest : public SoundManagerTest, public ::testing::WithParamInterface<BrokenContent> {};

TEST_P(SoundContentErrorTest, PlaysNothingAndLogsOnce) {
  const BrokenContent& c = GetParam();
  Make(c.entries);
  PastStartBlock();
  // The requests are five frames apart, so the block from an earlier one cannot be what keeps them
  // silent, and the single error really covers three failures.
  for (int i = 0; i < 3; ++i) {
    SoundManager::PlaySound(c.requested, 1.0f, 1.0f, 0.0f);
    for (int f = 0; f < 5; ++f) engine.RunFrame();
  }
  SoundManager::PlaySound(Type::punch, 1.0f, 1.0f, 0.0f);
  // The entry for punch is intact in every case, so a total of one play means that the damaged
  // type gave none.
  EXPECT_EQ(Played().size(), 1u) << "only the healthy type plays";
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(c.message));
}

std::vector<BrokenContent> BrokenCases() {
  auto noEntry = AllEntries();
  // The table keeps its length, so index 7 is still in range and only the search by type fails.
  noEntry[7].sound = Type::kick1;  // kick2 has a source but no entry
  auto noClips = AllEntries();
  noClips[6].audioClip.clear();
  auto shortTable = AllEntries();
  // Leaves entries 0 to 5, so kick1, which is type 6, is the first one past the end.
  shortTable.resize(6);
  return {
      {"TypeWithoutEntry", noEntry, Type::kick2, "no entry serves the sound type kick2"},
      {"EntryWithoutClips", noClips, Type::kick1, "the entry of the sound type kick1 has no clips"},
      {"TypePastTheTable", shortTable, Type::kick1, "sound type 6 is past the 6 sound entries"},
  };
}

INSTANTIATE_TEST_SUITE_P(Content, SoundContentErrorTest, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, RequestsWithoutAManagerAreDropped) {
  // Make() is not called, so the static call finds no manager; it must return without playing.
  SoundManager::PlaySound(Type::punch, 1.0f, 1.0f, 0.0f);
  EXPECT_TRUE(Played().empty());
}

}  // namespace
