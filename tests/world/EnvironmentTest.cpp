/*
 * Drives an EnvironmentManager by hand through small straight or angled map pieces and checks
 * which pieces lie ahead, where they stand and what gets logged. A test registers its templates,
 * gives the manager its sets, calls SpawnPool to build the switched-off pieces and then
 * ActivateEnv to lay out the first two. From there each engine frame compares the fighter's
 * position with the piece ahead and may recycle one piece. The tests follow this through the
 * manager's public lists: pieces move between deactiveEnv and activeEnv, while oldEnv and curEnv
 * name the piece underfoot and the one ahead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combat/PlayerController.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/render/Camera.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/SkyMaterial.h"
#include "tests/support/GameHarness.h"
#include "world/EnvironmentManager.h"
#include "world/EnvironmentScript.h"

using StandardAssets::SA;

namespace {

// A piece whose next piece continues along `direction` from its middle point (at the origin),
// with two enemy spawn points.
void RegisterPiece(const std::string& name, fl::Vec3 direction) {
  // The name and direction are captured by value because the builder runs later, when the pool is
  // filled, long after this call's parameters are gone.
  fl::Templates::Register(name,
                          [name, direction](fl::Scene& scene, fl::Transform* parent) -> fl::SceneObject& {
                            fl::SceneObject& piece = scene.CreateObject(name, parent);
                            auto& marker = piece.AddComponent<EnvironmentScript>();
                            // Positions are local to the piece, so the markers move and turn with
                            // it when the manager places it.
                            auto point = [&](const char* n, fl::Vec3 p) {
                              fl::SceneObject& o = scene.CreateObject(n, &piece.GetTransform());
                              o.GetTransform().SetLocalPosition(p);
                              return &o.GetTransform();
                            };
                            marker.startP = point("Start", -direction);
                            marker.midP = point("Middle", fl::Vec3(0.0f));
                            marker.endP = point("End", direction);
                            marker.enemySpawnPoints = {point("Spawn 1", fl::Vec3(0.0f, 0.0f, 2.0f)),
                                                       point("Spawn 2", fl::Vec3(0.0f, 0.0f, 6.0f))};
                            return piece;
                          });
}

// Yaw 0 points along +z and yaw 90 along +x, so sine gives x and cosine gives z: AtYaw(90, 10) is
// about (10, 0, 0).
fl::Vec3 AtYaw(double degrees, double length) {
  const double r = degrees * 3.14159265358979323846 / 180.0;
  return fl::Vec3(static_cast<float>(std::sin(r) * length), 0.0f, static_cast<float>(std::cos(r) * length));
}

// Leaves the lighting at its defaults; a test that wants the set to change the light has to mark
// it as authored itself.
EnvironmentManager::Environments Set(std::vector<std::string> prefabs, fl::Color horizon = fl::Color(1.0f)) {
  EnvironmentManager::Environments set;
  set.prefabs = std::move(prefabs);
  set.skybox.horizon = horizon;
  return set;
}

// Owns a headless engine and the log for one test. The two stock pieces have the same shape, 10
// units from middle to end, so tests can tell them apart by name alone.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    SA::SaveData = std::make_unique<StandardAssets::SaveData>();
    RegisterPiece("Test/Straight", fl::Vec3(0.0f, 0.0f, 10.0f));
    RegisterPiece("Test/Other", fl::Vec3(0.0f, 0.0f, 10.0f));
  }
  void TearDown() override {
    // The controller belongs to the engine's scene, which dies with the fixture, so the static
    // pointer is cleared before it can dangle into the next test.
    PlayerController::scr = nullptr;
    fl::test::GameHarness::ResetStatics();
  }

  // Only stores the sets. The caller must still run SpawnPool and then ActivateEnv, which lets a
  // test look at the pool between the two steps.
  EnvironmentManager& Manager(std::vector<EnvironmentManager::Environments> sets) {
    auto& m = engine.CurrentScene().CreateObject("Environment").AddComponent<EnvironmentManager>();
    m.environments = std::move(sets);
    return m;
  }
  // A fighter that only stands somewhere: its object stays off, so none of its hooks run.
  fl::Transform& Fighter() {
    fl::SceneObject& o = engine.CurrentScene().CreateObject("Fighter");
    // Switched off before the component is added, so the controller is never part of an active
    // object.
    o.SetActive(false);
    PlayerController::scr = &o.AddComponent<PlayerController>();
    return o.GetTransform();
  }
  int IndexInPool(const std::vector<fl::SceneObject*>& pool, const fl::SceneObject* piece) {
    for (std::size_t i = 0; i < pool.size(); ++i)
      if (pool[i] == piece) return static_cast<int>(i);
    return -1;
  }

  // Declared before the engine because the engine is built on it: members are constructed in this
  // order and destroyed in reverse.
  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  fl::LogCapture log;
};

// Halves are exactly representable as floats, which is why the results can be compared with
// EXPECT_EQ.
struct RoundCase {
  float value;
  float rounded;
};

class YawRoundingTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(YawRoundingTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(EnvironmentManager::RoundHalfToEven(GetParam().value), GetParam().rounded) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Table, YawRoundingTest,
                         ::testing::Values(RoundCase{0.5f, 0.0f}, RoundCase{1.5f, 2.0f},
                                           RoundCase{2.5f, 2.0f}, RoundCase{90.5f, 90.0f},
                                           RoundCase{179.5f, 180.0f}, RoundCase{180.5f, 180.0f},
                                           RoundCase{359.5f, 360.0f}, RoundCase{-1.5f, -2.0f},
                                           RoundCase{2.49f, 2.0f}, RoundCase{2.51f, 3.0f},
                                           RoundCase{37.0f, 37.0f}));

// With two sets, level 3 has to select the second one. Its two prefabs repeated for three rounds
// give 2 * 3 = 6 pieces, interleaved as Straight, Other, Straight and so on rather than grouped by
// prefab.
TEST_F(EnvironmentTest, PoolHoldsThreeRoundsOfTheSetChosenByTheLevelAndTakesItsSky) {
  fl::SceneObject& cam = engine.CurrentScene().CreateObject("Camera");
  cam.AddComponent<fl::Camera>();
  SA::SaveData->level = 3;
  const fl::Color dusk(0.9f, 0.5f, 0.3f, 1.0f);
  EnvironmentManager& m = Manager({Set({"Test/Straight"}), Set({"Test/Straight", "Test/Other"}, dusk)});
  m.SpawnPool();
  ASSERT_EQ(m.deactiveEnv.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m.deactiveEnv[i]->Name(), i % 2 == 0 ? "Test/Straight" : "Test/Other") << i;
    EXPECT_FALSE(m.deactiveEnv[i]->ActiveSelf());
    EXPECT_EQ(m.deactiveEnv[i]->GetTransform().Parent(), &m.GetTransform());
  }
  EXPECT_EQ(EnvironmentManager::CurrentSky().horizon, dusk);
  EXPECT_EQ(cam.GetComponent<fl::Camera>()->BackgroundColor(), dusk);
  // The test adds no sky material of its own, so SpawnPool has to provide one when the scene lacks
  // it.
  const fl::SkyMaterial* sky = fl::SkyMaterial::Find(engine);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->horizon, dusk);
  EXPECT_EQ(fl::SceneLighting::Find(engine), nullptr) << "a set without lighting leaves the light alone";
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0);
}

TEST_F(EnvironmentTest, SetLightingAndSkyGoToTheScenesOwnComponents) {
  fl::SceneObject& look = engine.CurrentScene().CreateObject("Look");
  auto& sky = look.AddComponent<fl::SkyMaterial>();
  auto set = Set({"Test/Straight"}, fl::Color(0.1f, 0.2f, 0.3f, 1.0f));
  set.skybox.top = fl::Color(0.0f, 0.0f, 1.0f, 1.0f);
  // This flag is what makes the set's fog values reach the scene; the pool test above leaves it
  // alone and finds no SceneLighting at all.
  set.lighting.authored = true;
  set.lighting.fogStart = 12.0f;
  set.lighting.fogEnd = 34.0f;
  EnvironmentManager& m = Manager({set});
  m.SpawnPool();
  EXPECT_EQ(m.Owner().GetComponent<fl::SkyMaterial>(), nullptr) << "the scene's sky is reused";
  EXPECT_EQ(sky.horizon, fl::Color(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(sky.top, fl::Color(0.0f, 0.0f, 1.0f, 1.0f));
  const fl::SceneLighting* light = fl::SceneLighting::Find(engine);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->fogStart, 12.0f);
  EXPECT_EQ(light->fogEnd, 34.0f);
}

// The pool starts with six pieces and hands out its first two in order, which leaves four. No
// fighter or enemy exists here, so the fallback position of the first piece is tested as well.
TEST_F(EnvironmentTest, FirstActivationChainsTheSecondPieceToTheEndOfTheFirst) {
  EnvironmentManager& m = Manager({Set({"Test/Straight", "Test/Other"})});
  m.SpawnPool();
  fl::SceneObject* first = m.deactiveEnv[0];
  fl::SceneObject* second = m.deactiveEnv[1];
  m.ActivateEnv();
  EXPECT_EQ(m.oldEnv, first);
  EXPECT_EQ(m.curEnv, second);
  EXPECT_EQ(m.activeEnv, (std::vector<fl::SceneObject*>{first, second}));
  EXPECT_EQ(m.deactiveEnv.size(), 4u);
  EXPECT_TRUE(first->ActiveSelf());
  EXPECT_TRUE(second->ActiveSelf());
  EXPECT_EQ(second->GetTransform().Position(),
            first->GetTransform().Position() + fl::Vec3(0.0f, 0.0f, 10.0f));
  // Without an enemy queue the first piece goes to the origin, and that is reported once.
  EXPECT_EQ(first->GetTransform().Position(), fl::Vec3(0.0f));
  EXPECT_TRUE(log.Contains("without a current enemy"));
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
}

// The yaw is that of the line from a piece's middle to its end; the expected value is the
// whole-degree heading of the piece chained to it.
struct YawCase {
  double yaw;
  float expected;
};

class ChainYawTest : public EnvironmentTest, public ::testing::WithParamInterface<YawCase> {};

// Only the heading is rounded, not the position. For yaw 37.3 the next piece faces 37 degrees but
// still starts at the exact end point of the first, so no gap opens between them.
TEST_P(ChainYawTest, NextPieceFacesAlongTheDirectionWithItsYawRounded) {
  const YawCase& c = GetParam();
  RegisterPiece("Test/Angled", AtYaw(c.yaw, 10.0));
  EnvironmentManager& m = Manager({Set({"Test/Angled"})});
  m.SpawnPool();
  m.ActivateEnv();
  const fl::Vec3 euler = m.curEnv->GetTransform().EulerAngles();
  EXPECT_NEAR(euler.y, c.expected, 1e-3f) << "direction at yaw " << c.yaw;
  EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
  const fl::Vec3 end = m.oldEnv->GetComponent<EnvironmentScript>()->endP->Position();
  const fl::Vec3 at = m.curEnv->GetTransform().Position();
  EXPECT_NEAR(glm::length(at - end), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, ChainYawTest,
                         ::testing::Values(YawCase{0.5, 0.0f}, YawCase{1.5, 2.0f}, YawCase{37.3, 37.0f},
                                           YawCase{90.5, 90.0f}, YawCase{179.5, 180.0f},
                                           YawCase{180.5, 180.0f}, YawCase{271.7, 272.0f}));

// Three copies are one more than the two in use, so one piece waits at all times. The pairs trace
// the cycle: copies 0 and 1 are out, then 1 and 2, then 2 and 0, and the fourth pair equals the
// first.
TEST_F(EnvironmentTest, RecyclingCyclesThreeCopiesOfOneTemplateInPoolOrder) {
  fl::Transform& fighter = Fighter();
  EnvironmentManager& m = Manager({Set({"Test/Straight"})});
  m.SpawnPool();
  // Copied, not referenced, because deactiveEnv changes as pieces are handed out and returned.
  const std::vector<fl::SceneObject*> copies = m.deactiveEnv;
  ASSERT_EQ(copies.size(), 3u);
  m.ActivateEnv();
  const std::pair<int, int> expected[] = {{0, 1}, {1, 2}, {2, 0}, {0, 1}};
  for (const auto& [old, cur] : expected) {
    EXPECT_EQ(m.oldEnv, copies[static_cast<std::size_t>(old)]);
    EXPECT_EQ(m.curEnv, copies[static_cast<std::size_t>(cur)]);
    EXPECT_EQ(m.activeEnv.size(), 2u);
    EXPECT_EQ(m.deactiveEnv.size(), 1u);
    EXPECT_FALSE(m.deactiveEnv[0]->ActiveSelf());
    // In the first round the piece ahead is at z = 10: a fighter at 15 changes nothing, one at
    // 15.01 triggers the recycling, and the new piece lands at z = 20.
    const float z = m.curEnv->GetTransform().Position().z;
    fighter.SetPosition(fl::Vec3(0.0f, 0.0f, z + 5.0f));  // exactly 5 units in: not yet
    engine.RunFrame();
    EXPECT_EQ(m.curEnv, copies[static_cast<std::size_t>(cur)]);
    fighter.SetPosition(fl::Vec3(0.0f, 0.0f, z + 5.01f));
    engine.RunFrame();
    EXPECT_EQ(m.oldEnv, copies[static_cast<std::size_t>(cur)]) << "the piece ahead is now the one underfoot";
    EXPECT_NEAR(m.curEnv->GetTransform().Position().z, z + 10.0f, 1e-4f);
  }
}

TEST_F(EnvironmentTest, AtMostOneRecyclingPerFrame) {
  fl::Transform& fighter = Fighter();
  EnvironmentManager& m = Manager({Set({"Test/Straight", "Test/Other"})});
  m.SpawnPool();
  m.ActivateEnv();
  // Far beyond several pieces, so a manager that looped until it caught up would skip ahead within
  // one frame. Instead, oldEnv may advance by only one piece per frame.
  fighter.SetPosition(fl::Vec3(0.0f, 0.0f, 1000.0f));
  fl::SceneObject* ahead = m.curEnv;
  engine.RunFrame();
  EXPECT_EQ(m.oldEnv, ahead);
  fl::SceneObject* next = m.curEnv;
  engine.RunFrame();
  EXPECT_EQ(m.oldEnv, next);
}

TEST_F(EnvironmentTest, VideoMapHandsOutSpawnPointsInOrderOnceAndFollowsTheFightersFacing) {
  fl::Transform& fighter = Fighter();
  EnvironmentManager& m =
      engine.CurrentScene().CreateObject("Environment").AddComponent<EnvironmentManager>();
  m.useVideoMap = true;
  // The number is the count of copies of that prefab, and it replaces the three rounds used for
  // ordinary sets.
  m.videoPrefabs = {{"Test/Straight", 2}};
  m.SpawnPool();
  ASSERT_EQ(m.deactiveEnv.size(), 2u);
  fl::SceneObject* a = m.deactiveEnv[0];
  fl::SceneObject* b = m.deactiveEnv[1];
  m.ActivateEnv();
  const auto* ma = a->GetComponent<EnvironmentScript>();
  const auto* mb = b->GetComponent<EnvironmentScript>();
  // Two active pieces with two points each, queued piece by piece: a's two points, then b's.
  ASSERT_EQ(m.spawnPoints.size(), 4u);
  EXPECT_EQ(m.spawnPoints[0], ma->enemySpawnPoints[0]);
  EXPECT_EQ(m.spawnPoints[2], mb->enemySpawnPoints[0]);

  m.FindSpawnPos();
  EXPECT_EQ(m.CurSpawnPos(), ma->enemySpawnPoints[0]);
  EXPECT_EQ(m.spawnPoints.size(), 3u);

  // Facing away from the piece ahead, the fighter is "past" it though its z is smaller.
  fighter.SetPosition(b->GetTransform().Position() + fl::Vec3(0.0f, 0.0f, -6.0f));
  // At yaw 180 the fighter faces -z, so its offset of -6 along z counts as 6 units forward, beyond
  // the limit of 5. The pool is empty at this moment, so the piece just left behind is the only
  // one that can be laid ahead.
  fighter.SetRotation(fl::QuatFromEuler(0.0f, 180.0f, 0.0f));
  engine.RunFrame();
  EXPECT_EQ(m.oldEnv, b);
  EXPECT_EQ(m.curEnv, a);
  EXPECT_EQ(m.tPPos, &fighter);
  // a came back while its second point still waited: it is not added again.
  EXPECT_EQ(m.spawnPoints.size(), 4u);
  EXPECT_EQ(std::count(m.spawnPoints.begin(), m.spawnPoints.end(), ma->enemySpawnPoints[1]), 1);
  EXPECT_EQ(m.spawnPoints.back(), ma->enemySpawnPoints[0]) << "the handed-out point returns with its piece";

  // The queue is now a's second point, b's two points and a's first. Four calls use it up, with
  // the last point still current; the fifth finds nothing and must set the current point to null
  // instead of keeping a stale one.
  for (int i = 0; i < 4; ++i) m.FindSpawnPos();
  EXPECT_NE(m.CurSpawnPos(), nullptr);
  m.FindSpawnPos();
  EXPECT_EQ(m.CurSpawnPos(), nullptr);
}

// A content mistake together with a piece of the message it must produce.
struct BrokenPool {
  const char* name;
  std::vector<EnvironmentManager::Environments> sets;
  const char* message;
};

class EnvironmentContentErrorTest : public EnvironmentTest,
                                    public ::testing::WithParamInterface<BrokenPool> {};

TEST_P(EnvironmentContentErrorTest, IsLoggedOnceAndTheFrameGoesOn) {
  const BrokenPool& c = GetParam();
  fl::Transform& fighter = Fighter();
  EnvironmentManager& m = Manager(c.sets);
  m.SpawnPool();
  m.ActivateEnv();
  m.ActivateEnv();
  for (int i = 0; i < 5; ++i) {
    // Moves 20 units each frame, far enough to ask for recycling again and again, so a fault
    // reported on every frame would show up in the count below.
    fighter.Translate(fl::Vec3(0.0f, 0.0f, 20.0f));
    engine.RunFrame();
  }
  EXPECT_TRUE(log.Contains(c.message)) << c.name;
  // Each distinct fault once: a repeat of the same call adds nothing.
  const int errors = log.Count(fl::LogLevel::Error);
  m.ActivateEnv();
  m.SpawnPool();
  EXPECT_EQ(log.Count(fl::LogLevel::Error), errors);
}

// The last argument turns each case's name into the test's name, so names must hold only
// characters that GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Content, EnvironmentContentErrorTest,
                         ::testing::Values(BrokenPool{"NoSets", {}, "no environment sets"},
                                           BrokenPool{"MissingTemplate",
                                                      {Set({"Test/NoSuchPiece"})},
                                                      "no piece template named 'Test/NoSuchPiece'"},
                                           BrokenPool{"EmptySet", {Set({})}, "the pool holds 0 pieces"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One piece can be laid underfoot but none is left to go ahead, so curEnv stays null and the
// following frame has to cope with that.
TEST_F(EnvironmentTest, APoolOfOnePieceKeepsItsPieceAndChainsNothing) {
  Fighter();
  EnvironmentManager& m =
      engine.CurrentScene().CreateObject("Environment").AddComponent<EnvironmentManager>();
  m.useVideoMap = true;
  m.videoPrefabs = {{"Test/Straight", 1}};
  m.SpawnPool();
  m.ActivateEnv();
  ASSERT_NE(m.oldEnv, nullptr);
  EXPECT_EQ(m.curEnv, nullptr);
  engine.RunFrame();
  EXPECT_TRUE(log.Contains("the pool holds 1 pieces"));
  EXPECT_TRUE(log.Contains("the pool of pieces is empty"));
}

}  // namespace
