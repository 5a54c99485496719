/*
 * Plays particle effects in a headless engine and compares what lives in their pools with values
 * worked out by hand. A test starts from settings that hold particles still, changes the few
 * fields it is about, puts the effect on a scene object, plays it and steps frames of fixed
 * length. It then reads the live particles from the effect itself or through the particle system,
 * which sees the effects of the whole engine. The random generator is seeded before each fixture
 * test, so the bursts repeat. The content tests need no engine: they load settings and look at the
 * values or at the error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Random.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleSystem.h"

using namespace fl;

namespace {

// Seconds per frame handed to the backend. The tests turn frame counts into ages with it, so 30
// frames are 0.5 s.
constexpr float kDt = 1.0f / 60.0f;

// Still particles that live long, for checking emission and motion on their own.
ParticleEffectSettings Still(int burst = 10, int capacity = 64) {
  ParticleEffectSettings s;
  s.burstCount = burst;
  s.capacity = capacity;
  // Ten seconds outlasts the tests that keep this lifetime, the longest of which runs 30 frames,
  // so their counts change only through emission, stopping or switching off.
  s.lifetimeMin = s.lifetimeMax = 10.0f;
  s.speedMin = s.speedMax = 0.0f;
  s.gravity = Vec3(0.0f);
  return s;
}

class ParticleTest : public ::testing::Test {
 protected:
  // Lifetimes and directions are drawn at random; seeding here keeps a test's draws independent of
  // the tests that ran before it.
  void SetUp() override { Random::Seed(1234); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // The position is a world position even under a parent: a child placed at (1, 2, 0) below a root
  // at (1, 0, 0) emits at (1, 2, 0).
  ParticleEffect& MakeEffect(const ParticleEffectSettings& s, Vec3 at = Vec3(0.0f),
                             Transform* parent = nullptr) {
    SceneObject& o = engine.CurrentScene().CreateObject("effect", parent);
    o.GetTransform().SetPosition(at);
    return o.AddComponent<ParticleEffect>(s);
  }
  // Must stay declared before the engine, which is built on it: members are constructed in this
  // order and destroyed in reverse.
  HeadlessBackend backend{kDt};
  Engine engine{backend};
};

// The expected count comes from the lifetimes drawn by the burst. A particle with a lifetime of
// 0.51 s still counts at frame 30 (0.5 s) and is gone at frame 31 (about 0.517 s).
TEST_F(ParticleTest, BurstParticlesDieAtTheFirstStepPastTheirLifetime) {
  ParticleEffectSettings s = Still(20);
  s.lifetimeMin = 0.5f;
  s.lifetimeMax = 1.0f;
  ParticleEffect& fx = MakeEffect(s);
  fx.Play();
  ASSERT_EQ(fx.AliveCount(), 20);
  // Copied right after the burst, because later the live list no longer holds the particles that
  // have died.
  std::vector<float> lifetimes;
  for (const Particle& p : fx.LiveParticles()) lifetimes.push_back(p.lifetime);

  // 62 frames are about 1.03 s, just past the longest possible lifetime of 1 s, so the pool has to
  // be empty after the loop.
  for (int frame = 1; frame <= 62; ++frame) {
    engine.RunFrame();
    const float age = static_cast<float>(frame) * kDt;
    int expected = 0;
    for (float l : lifetimes) expected += age < l - 1e-4f ? 1 : 0;
    // Lifetimes this close to a step boundary could fall either way by rounding.
    bool ambiguous = false;
    for (float l : lifetimes) ambiguous = ambiguous || std::fabs(age - l) < 1e-4f;
    if (!ambiguous) {
      ASSERT_EQ(fx.AliveCount(), expected) << "frame " << frame;
    }
    // Checked on ambiguous frames too: whichever way the rounding falls, a particle still listed
    // must be younger than its lifetime.
    for (const Particle& p : fx.LiveParticles()) ASSERT_LT(p.age, p.lifetime);
  }
  EXPECT_EQ(fx.AliveCount(), 0);
  EXPECT_FALSE(fx.IsAlive());
  EXPECT_EQ(ParticleSystem::LiveCount(engine), 0);
}

// Two bursts of 10 want 20 places in a pool of 16, so the second takes the 6 free ones and
// replaces 4 particles of the first.
TEST_F(ParticleTest, FullPoolReusesTheOldestParticles) {
  ParticleEffect& fx = MakeEffect(Still(10, 16));
  fx.Play();
  // Ages the first burst by one frame, so that an age of exactly 0 marks the particles of the
  // second.
  Frames(1);
  fx.Play();
  EXPECT_EQ(fx.AliveCount(), 16);
  EXPECT_EQ(fx.Pool().Capacity(), 16);
  EXPECT_EQ(fx.Pool().ReplacedCount(), 4);
  int fresh = 0;
  for (const Particle& p : fx.LiveParticles()) fresh += p.age == 0.0f ? 1 : 0;
  EXPECT_EQ(fresh, 10) << "the whole new burst shows";
  Frames(1);
  // Without a frame between them these bursts emit 20 particles of age 0. The first replaces 10 of
  // the 16 and the second the 6 older ones left, then 4 of the new ones.
  fx.Play();
  fx.Play();
  EXPECT_EQ(fx.AliveCount(), 16);
  int newest = 0;
  for (const Particle& p : fx.LiveParticles()) newest += p.age == 0.0f ? 1 : 0;
  EXPECT_EQ(newest, 16);
}

TEST_F(ParticleTest, PoolWithoutCapacityEmitsNothing) {
  ParticlePool pool(0);
  EXPECT_EQ(pool.Emit(), nullptr);
  pool.Reset(2);
  ASSERT_NE(pool.Emit(), nullptr);
  // Marks slot 0, so that after the kill an age of 0 there can only have come from slot 1.
  pool.Live()[0].age = 1.0f;
  ASSERT_NE(pool.Emit(), nullptr);
  pool.Kill(0);
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.Live()[0].age, 0.0f) << "the last live particle moves into the freed slot";
  // An index past the live particles is ignored and leaves the count alone.
  pool.Kill(5);
  EXPECT_EQ(pool.Count(), 1);
}

TEST_F(ParticleTest, NestedEffectsPlayWithTheirParentAtTheirOwnPlace) {
  ParticleEffect& parent = MakeEffect(Still(5), Vec3(1.0f, 0.0f, 0.0f));
  Transform& root = parent.GetTransform();
  ParticleEffect& child = MakeEffect(Still(3), Vec3(1.0f, 2.0f, 0.0f), &root);
  // An effect two levels down, under an object without one.
  SceneObject& holder = engine.CurrentScene().CreateObject("holder", &root);
  ParticleEffect& grandchild = MakeEffect(Still(4), Vec3(0.0f, 0.0f, 3.0f), &holder.GetTransform());
  ParticleEffect& hidden = MakeEffect(Still(6), Vec3(0.0f), &root);
  // Switched off before the parent plays, so its burst of 6 must be missing from the total: 5 + 3
  // + 4 = 12.
  hidden.Owner().SetActive(false);

  parent.Play();
  EXPECT_EQ(parent.AliveCount(), 5);
  EXPECT_EQ(child.AliveCount(), 3);
  EXPECT_EQ(grandchild.AliveCount(), 4);
  EXPECT_EQ(hidden.AliveCount(), 0);
  for (const Particle& p : child.LiveParticles()) EXPECT_EQ(p.position, Vec3(1.0f, 2.0f, 0.0f));
  for (const Particle& p : grandchild.LiveParticles()) EXPECT_EQ(p.position, Vec3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(ParticleSystem::LiveCount(engine), 12);

  // Stopping reaches the nested effects as well; otherwise the child's particles would keep the
  // parent alive here.
  parent.Stop();
  EXPECT_FALSE(parent.IsAlive());
  child.Play();
  // With false the question is about the parent's own particles, without the effects below it.
  EXPECT_FALSE(parent.IsAlive(false));
  EXPECT_TRUE(parent.IsAlive()) << "a live child keeps the parent alive";

  // Clears the child's three particles first, so that its count of 0 below shows that Play(false)
  // did not reach it.
  parent.Stop();
  parent.Play(false);
  EXPECT_EQ(parent.AliveCount(), 5);
  EXPECT_EQ(child.AliveCount(), 0);
}

struct FallCase {
  float drag;
  float expectedDrop;  // after 0.5 s from rest under gravity 10
};

class ParticleFallTest : public ParticleTest, public ::testing::WithParamInterface<FallCase> {};

// The cases share gravity and time and differ in drag, and the start lies off the origin, so a
// drift in x or z would show.
TEST_P(ParticleFallTest, PositionFollowsGravityAndDrag) {
  ParticleEffectSettings s = Still(4);
  s.gravity = Vec3(0.0f, -10.0f, 0.0f);
  s.drag = GetParam().drag;
  ParticleEffect& fx = MakeEffect(s, Vec3(1.0f, 5.0f, 2.0f));
  fx.Play();
  Frames(30);
  ASSERT_EQ(fx.AliveCount(), 4);
  for (const Particle& p : fx.LiveParticles()) {
    // The tolerance is tight enough to tell integration methods apart: a plain Euler step at 60
    // frames per second would miss the 1.25 drop by about 0.04.
    EXPECT_NEAR(p.position.y, 5.0f - GetParam().expectedDrop, 1e-3f);
    EXPECT_NEAR(p.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.position.z, 2.0f, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Particle, ParticleFallTest,
                         ::testing::Values(FallCase{0.0f, 1.25f},  // g t^2 / 2
                                                                   // y = -(g/k) t + (g/k^2)(1 - e^-kt)
                                           FallCase{2.0f, 2.5f - 2.5f * (1.0f - std::exp(-1.0f))}));

TEST_F(ParticleTest, BurstFliesAlongTheObjectsForwardInWorldSpace) {
  ParticleEffectSettings s = Still(8);
  s.speedMin = s.speedMax = 3.0f;
  // A cone of no width leaves forward as the one direction, so the end point can be computed
  // exactly.
  s.coneAngle = 0.0f;
  ParticleEffect& fx = MakeEffect(s, Vec3(0.0f, 1.0f, 0.0f));
  fx.GetTransform().SetRotation(LookRotation(kRight));
  fx.Play();
  // Moving the effect afterwards leaves its particles where they are.
  fx.GetTransform().SetPosition(Vec3(0.0f, 50.0f, 0.0f));
  Frames(10);
  for (const Particle& p : fx.LiveParticles()) {
    // 3 units a second for 10 frames of 1/60 s is 0.5 along x, the direction forward was turned
    // to.
    EXPECT_NEAR(p.position.x, 3.0f * 10.0f * kDt, 1e-4f);
    EXPECT_NEAR(p.position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);
  }
}

struct SpreadCase {
  ParticleEffectSettings::Shape shape;
  float coneAngle;
  float maxAngle;    // no direction further than this from forward
  float reachAngle;  // some direction at least this far
};

class ParticleSpreadTest : public ParticleTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(ParticleSpreadTest, DirectionsStayInsideTheSpread) {
  // The capacity matches the burst, so no direction is lost to replacement, and 400 draws make one
  // near the edge of the spread very likely.
  ParticleEffectSettings s = Still(400, 400);
  s.speedMin = s.speedMax = 1.0f;
  s.shape = GetParam().shape;
  s.coneAngle = GetParam().coneAngle;
  ParticleEffect& fx = MakeEffect(s);
  fx.Play();
  float widest = 0.0f;
  for (const Particle& p : fx.LiveParticles()) {
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that.
    const float angle =
        glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(p.velocity), kForward), -1.0f, 1.0f)));
    EXPECT_LE(angle, GetParam().maxAngle + 0.01f);
    widest = std::max(widest, angle);
  }
  EXPECT_GE(widest, GetParam().reachAngle);
}

// The sphere case sets a cone angle of 10 yet must reach 150 degrees, which shows that the angle
// does not limit that shape.
INSTANTIATE_TEST_SUITE_P(
    Particle, ParticleSpreadTest,
    ::testing::Values(SpreadCase{ParticleEffectSettings::Shape::Cone, 30.0f, 30.0f, 25.0f},
                      SpreadCase{ParticleEffectSettings::Shape::Cone, 90.0f, 90.0f, 80.0f},
                      SpreadCase{ParticleEffectSettings::Shape::Sphere, 10.0f, 180.0f, 150.0f}));

TEST_F(ParticleTest, SizeAndColourFollowTheirLife) {
  ParticleEffectSettings s = Still(1);
  s.lifetimeMin = s.lifetimeMax = 1.0f;
  s.sizeMin = s.sizeMax = 0.2f;
  s.sizeOverLife = Curve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
  s.startColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
  s.endColor = Color(0.0f, 0.0f, 1.0f, 0.0f);
  s.blend = ParticleEffectSettings::Blend::Alpha;
  ParticleEffect& fx = MakeEffect(s);
  fx.Play();
  EXPECT_FLOAT_EQ(fx.LiveParticles()[0].size, 0.2f);
  // Half of the one-second life: the size is 0.2 x 0.75 = 0.15, and red, blue and alpha are each
  // midway between their ends.
  Frames(30);
  // Counts the calls, since the checks inside the callback would pass unnoticed if it never ran.
  int seen = 0;
  ParticleSystem::ForEachLive(engine, [&](const Particle& p, ParticleEffectSettings::Blend blend) {
    ++seen;
    EXPECT_EQ(blend, ParticleEffectSettings::Blend::Alpha);
    EXPECT_NEAR(p.size, 0.15f, 1e-3f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
  });
  EXPECT_EQ(seen, 1);
}

TEST_F(ParticleTest, InactiveEffectsNeitherPlayNorKeepParticles) {
  ParticleEffect& fx = MakeEffect(Still(5));
  fx.Play();
  // Switching the owner off empties the effect at once, with no frame in between.
  fx.Owner().SetActive(false);
  EXPECT_EQ(fx.AliveCount(), 0);
  fx.Play();
  EXPECT_EQ(fx.AliveCount(), 0);
  fx.Owner().SetActive(true);
  fx.Play();
  EXPECT_EQ(fx.AliveCount(), 5);
}

TEST_F(ParticleTest, ParticlesFreezeWhileTheGameIsPaused) {
  ParticleEffectSettings s = Still(3);
  s.lifetimeMin = s.lifetimeMax = 0.1f;
  ParticleEffect& fx = MakeEffect(s);
  fx.Play();
  engine.GetClock().SetTimeScale(0.0f);
  // 20 frames would be 0.33 s, more than three lifetimes, if the clock were not stopped.
  Frames(20);
  EXPECT_EQ(fx.AliveCount(), 3);
  engine.GetClock().SetTimeScale(1.0f);
  // Seven frames are about 0.117 s. Six would end right on the 0.1 s lifetime, where rounding
  // decides.
  Frames(7);
  EXPECT_EQ(fx.AliveCount(), 0);
}

class ParticleContentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ParticleContentTest, StarterEffectLoadsAsASmallBrightBurst) {
  Resources::SetContentFolder({});
  std::string error;
  auto s = ParticleEffectSettings::Load(GetParam(), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_GT(s->burstCount, 0);
  // A burst larger than the pool would replace its own particles before they were seen.
  EXPECT_LE(s->burstCount, s->capacity);
  EXPECT_LE(s->lifetimeMax, 1.0f);
  EXPECT_GT(s->startColor.a, 0.9f);
  EXPECT_LT(s->endColor.a, 0.05f) << "fades out";
}

INSTANTIATE_TEST_SUITE_P(Particle, ParticleContentTest,
                         ::testing::Values("LightHitSpark", "HeavyHitSpark", "EnemyHitSpark", "KickBurst",
                                           "UpgradeBurst", "CoinSparkle"));

// The message has to occur somewhere in the error, so a case may leave out the file name in front
// of it.
struct BadEffect {
  const char* json;
  const char* message;
};

class ParticleBadContentTest : public ::testing::TestWithParam<BadEffect> {};

TEST_P(ParticleBadContentTest, ErrorNamesFileFieldAndExpectation) {
  std::string error;
  auto s = ParticleEffectSettings::FromContent(
      ContentReader("Effects/Bad.json", nlohmann::json::parse(GetParam().json)), &error);
  EXPECT_FALSE(s);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Limits that depend on another field show that field's value: a burst of 100 is measured against
// the capacity of 10 in the same text.
INSTANTIATE_TEST_SUITE_P(
    Particle, ParticleBadContentTest,
    ::testing::Values(
        BadEffect{R"({"blend": "glow"})",
                  R"(Effects/Bad.json: field "blend": expected "additive" or "alpha", found "glow")"},
        BadEffect{R"({"shape": "box"})", R"(field "shape": expected "cone" or "sphere")"},
        BadEffect{R"({"burstCount": 100, "capacity": 10})",
                  R"(field "burstCount": expected an integer in 0..capacity (10), found 100)"},
        BadEffect{R"({"capacity": 0})", R"(field "capacity": expected an integer in 1..16384, found 0)"},
        BadEffect{R"({"lifetimeMin": 0})", R"(field "lifetimeMin": expected a number above 0)"},
        BadEffect{R"({"speedMin": 3, "speedMax": 1})",
                  R"(field "speedMax": expected a number at least speedMin)"},
        BadEffect{R"({"coneAngle": 200})", R"(field "coneAngle": expected degrees in 0..180)"},
        BadEffect{R"({"coneAngle": "wide"})", R"(field "coneAngle": expected a number, found a string)"},
        BadEffect{R"({"gravity": [0, -9]})", R"(field "gravity": expected a vector [x, y, z])"},
        BadEffect{R"({"sizeOverLife": "big"})", R"(Effects/Bad.json: field "sizeOverLife")"}));

TEST_F(ParticleTest, LoadSettingsFailureLogsAndKeepsTheCurrentLook) {
  Resources::SetContentFolder({});
  ParticleEffect& fx = MakeEffect(Still(7));
  LogCapture capture;
  EXPECT_FALSE(fx.LoadSettings("NoSuchEffect"));
  EXPECT_TRUE(capture.Contains("NoSuchEffect.json: content file not found"));
  // The failed load must leave the earlier settings whole, here the burst of 7 from Still.
  EXPECT_EQ(fx.Settings().burstCount, 7);
  EXPECT_TRUE(fx.LoadSettings("KickBurst"));
  EXPECT_EQ(fx.Settings().shape, ParticleEffectSettings::Shape::Sphere);
  // A successful load also resizes the pool, which was made for the 64 particles of Still.
  EXPECT_EQ(fx.Pool().Capacity(), fx.Settings().capacity);
}

}  // namespace
