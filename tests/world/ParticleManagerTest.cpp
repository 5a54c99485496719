/*
 * Checks how a ParticleManager turns a request for an effect type into one moved and playing
 * effect, on a headless engine. Registry() builds the manager and a parallel list of effects, so a
 * test calls PlayParticle with a type and then reads the transform and live particle count of the
 * effect at that type's index. No test runs a frame, so a request has to show its result by the
 * time the call returns. The rest covers duplicate, missing and empty entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/render/ParticleEffect.h"
#include "world/ParticleManager.h"

namespace {

using Type = ParticleManager::ParticleType;

class ParticleManagerTest : public ::testing::Test {
 protected:
  fl::ParticleEffect& Effect(const std::string& name) {
    return engine.CurrentScene().CreateObject(name).AddComponent<fl::ParticleEffect>();
  }
  // A registry with one effect per type, in type order.
  ParticleManager& Registry() {
    // The manager is created first and its table filled afterwards, so entries have to be looked
    // up when a request comes.
    auto& m = engine.CurrentScene().CreateObject("Particles").AddComponent<ParticleManager>();
    for (std::size_t i = 0; i < ParticleManager::kParticleTypeNames.size(); ++i) {
      effects.push_back(&Effect(std::string(ParticleManager::kParticleTypeNames[i])));
      // Type i is a plain cast of the name's index, so kParticleTypeNames must keep the order of
      // the enum. The tests rely on it with fixed indices: lightP is 0, heavyP 1, lightE 2, heavyE
      // 3, kick 4 and upgrade 5.
      m.particleClasses.push_back(
          {std::string(ParticleManager::kParticleTypeNames[i]), static_cast<Type>(i), effects.back()});
    }
    return m;
  }

  fl::HeadlessBackend backend;
  // Built on the backend, so it is declared after it and destroyed before it.
  fl::Engine engine{backend};
  fl::LogCapture log;
  std::vector<fl::ParticleEffect*> effects;
};

TEST_F(ParticleManagerTest, RequestMovesAndPlaysOnlyThatTypesEffect) {
  ParticleManager& m = Registry();
  EXPECT_EQ(ParticleManager::scr, &m);
  // Taken before the request, because the form without a rotation must leave this value as it was.
  const fl::Quat before = effects[1]->GetTransform().Rotation();
  m.PlayParticle(Type::heavyP, fl::Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effects[1]->GetTransform().Position(), fl::Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effects[1]->GetTransform().Rotation(), before);
  EXPECT_GT(effects[1]->AliveCount(), 0);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(effects[i]->AliveCount(), 0) << ParticleManager::kParticleTypeNames[i];
  }
}

TEST_F(ParticleManagerTest, TwoRequestsInOneFrameLeaveTheEffectAtTheSecond) {
  ParticleManager& m = Registry();
  m.PlayParticle(Type::lightE, fl::Vec3(1.0f, 0.0f, 0.0f));
  m.PlayParticle(Type::lightE, fl::Vec3(0.0f, 0.0f, 5.0f));
  EXPECT_EQ(effects[2]->GetTransform().Position(), fl::Vec3(0.0f, 0.0f, 5.0f));
}

TEST_F(ParticleManagerTest, PositionOnlyFormKeepsARotationSetByAnEarlierRequest) {
  ParticleManager& m = Registry();
  const fl::Quat tilt = fl::QuatFromEuler(0.0f, 0.0f, 60.0f);
  m.PlayParticle(Type::kick, fl::Vec3(0.0f), tilt);
  m.PlayParticle(Type::kick, fl::Vec3(0.0f, 1.0f, 0.0f));
  EXPECT_LT(fl::AngleBetween(effects[4]->GetTransform().Rotation(), tilt), 1e-3f);
  EXPECT_EQ(effects[4]->GetTransform().Position(), fl::Vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(ParticleManagerTest, FirstEntryOfASharedTypeIsTheOneUsed) {
  ParticleManager& m = Registry();
  fl::ParticleEffect& second = Effect("second kick");
  // The second kick entry comes after the one from Registry(), so a lookup that took the last
  // match would move this effect instead.
  m.particleClasses.push_back({"kick", Type::kick, &second});
  m.PlayParticle(Type::kick, fl::Vec3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(effects[4]->GetTransform().Position(), fl::Vec3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(second.GetTransform().Position(), fl::Vec3(0.0f));
  EXPECT_EQ(second.AliveCount(), 0);
}

TEST_F(ParticleManagerTest, MissingEntryOrEffectPlaysNothingAndLogsOncePerType) {
  ParticleManager& m = Registry();
  // Only the table shrinks; effects keeps its indices, so effects[5] can still be checked for
  // silence below.
  m.particleClasses.erase(m.particleClasses.begin() + 5);  // no upgrade entry
  m.particleClasses[0].particleSystem = nullptr;           // lightP without an effect
  for (int i = 0; i < 3; ++i) {
    m.PlayParticle(Type::upgrade, fl::Vec3(0.0f));
    m.PlayParticle(Type::lightP, fl::Vec3(0.0f), fl::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  // Six requests fail, three for each of two types, and only the first of each type logs.
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("no entry for the effect type upgrade"));
  EXPECT_TRUE(log.Contains("the entry of the effect type lightP has no effect"));
  EXPECT_EQ(effects[5]->AliveCount(), 0);
  m.PlayParticle(Type::heavyE, fl::Vec3(0.0f));
  EXPECT_GT(effects[3]->AliveCount(), 0);
}

}  // namespace
