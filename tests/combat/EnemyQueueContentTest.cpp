// Content errors of the enemy queue and the enemy bodies are logged and survived.
#include <gtest/gtest.h>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"

namespace {

// Runs an EnemyManager on small templates made in code, so each test picks which content error the
// queue meets. Setting up the queue only fills in its fields; the line of enemies is there once a
// frame has run, which is why the tests call RunFrame before they look at it.
class EnemyQueueContentTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The templates are registered by name, and the
  // tests put those names in the queue's list.
  static void SetUpTestSuite() {
    fl::Templates::Register("Test Bodiless Enemy",
                            [](fl::Scene& s, fl::Transform* parent) -> fl::SceneObject& {
                              fl::SceneObject& root = s.CreateObject("Test Bodiless Enemy", parent);
                              // Has a controller but no normal or boss meshes, so no body can be
                              // chosen for it.
                              root.AddComponent<EnemyController>();
                              return root;
                            });
    fl::Templates::Register("Test Ordinary Only",
                            [](fl::Scene& s, fl::Transform* parent) -> fl::SceneObject& {
                              fl::SceneObject& root = s.CreateObject("Test Ordinary Only", parent);
                              auto& enemy = root.AddComponent<EnemyController>();
                              for (const char* name : {"Body A", "Body B"}) {
                                fl::SceneObject& body = s.CreateObject(name, &root.GetTransform());
                                // Bodies start hidden, so one that is active later was switched on
                                // by the enemy itself.
                                body.SetActive(false);
                                enemy.normalMeshes.push_back(&body);
                              }
                              return root;
                            });
    // Builds a valid object that the queue still cannot use, since it has no EnemyController.
    fl::Templates::Register("Test Not An Enemy", [](fl::Scene& s, fl::Transform* parent) -> fl::SceneObject& {
      return s.CreateObject("Test Not An Enemy", parent);
    });
  }

  EnemyManager& AddQueue(std::vector<std::string> templates, int visible) {
    auto& queue = engine.CurrentScene().CreateObject("Queue").AddComponent<EnemyManager>();
    queue.enemyPrefabs = std::move(templates);
    queue.visibleEnemyNumber = visible;
    queue.distBetweenEnemies = 6.0f;
    // Flat curves give the same health, power and delay at every place in the queue, so the
    // results do not depend on how far the line has moved.
    queue.enemyHealthCurve = fl::Curve::Constant(100.0f);
    queue.enemyPowerCurve = fl::Curve::Constant(5.0f);
    queue.enemyDelayCurve = fl::Curve::Constant(1.0f);
    return queue;
  }

  // Declared ahead of the engine, so it is built first and destroyed last, and messages from the
  // engine's whole life fall within its own. The backend must likewise outlive the engine that
  // refers to it.
  fl::LogCapture log{false};
  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
};

TEST_F(EnemyQueueContentTest, UnknownAndEnemylessTemplatesAreSkippedAndTheEmptyLineHasNoCurrentEnemy) {
  EnemyManager& queue = AddQueue({"Test No Such Enemy", "Test Not An Enemy"}, 1);
  engine.RunFrame();
  // The second frame shows that an empty line neither fails later nor repeats its message, as the
  // count below covers both frames.
  engine.RunFrame();
  EXPECT_TRUE(queue.deactiveEnemies.empty());
  EXPECT_TRUE(queue.activeEnemies.empty());
  EXPECT_EQ(queue.CurrentEnemy(), nullptr);
  // One message per faulty template, not one per copy.
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 3);
  EXPECT_TRUE(log.Contains("\"Test No Such Enemy\" is not registered"));
  EXPECT_TRUE(log.Contains("\"Test Not An Enemy\" carries no EnemyController"));
  EXPECT_TRUE(log.Contains("no enemy in line"));
  // A hand-over on the empty line spawns nothing and does not fail.
  queue.HandleEnemy();
  EXPECT_EQ(queue.CurrentEnemy(), nullptr);
}

TEST_F(EnemyQueueContentTest, ThePoolHoldsTwiceTheLargerOfTheLineAndThreeCopiesPerTemplate) {
  EnemyManager& queue = AddQueue({"Test Ordinary Only", "Test Bodiless Enemy"}, 1);
  engine.RunFrame();
  ASSERT_EQ(queue.activeEnemies.size(), 1u);
  // Two templates at three copies make 6, which is more than the 1 visible enemy; twice 6 is 12,
  // split into 1 active and 11 waiting.
  EXPECT_EQ(queue.deactiveEnemies.size() + queue.activeEnemies.size(), 12u);
  // Taken from the front, so the templates come in list order.
  EXPECT_EQ(queue.CurrentEnemy()->Owner().Name(), "Test Ordinary Only");
  // With the first copy taken, the next in the pool is of the other template, so the copies
  // alternate rather than stand in blocks.
  EXPECT_EQ(queue.deactiveEnemies.front()->Owner().Name(), "Test Bodiless Enemy");
}

TEST_F(EnemyQueueContentTest, AnEnemyWithoutTheBodyAskedForFallsBackOrStandsWithoutOne) {
  EnemyManager& queue = AddQueue({"Test Ordinary Only", "Test Bodiless Enemy"}, 1);
  engine.RunFrame();
  EnemyController& ordinary = *queue.CurrentEnemy();
  // Place 10 asks for a boss, but this template has an empty boss list.
  ordinary.ActivateEnemy(100.0f, 5.0f, 1.0f, 10, fl::Vec3(0.0f), fl::Quat(1, 0, 0, 0));
  EXPECT_TRUE(ordinary.IsBoss());
  int shown = 0;
  for (fl::SceneObject* body : ordinary.normalMeshes) shown += body->ActiveSelf();
  // Exactly one: the fallback must show an ordinary body, and must also hide the one put on when
  // the enemy joined the line.
  EXPECT_EQ(shown, 1);

  // The pool alternates between the templates, so its front is the enemy without bodies.
  EnemyController& bodiless = *queue.deactiveEnemies.front();
  bodiless.ActivateEnemy(100.0f, 5.0f, 1.0f, 3, fl::Vec3(0.0f), fl::Quat(1, 0, 0, 0));
  // Covers a boss place after an ordinary one, as both choices of body find an empty list.
  bodiless.ActivateEnemy(100.0f, 5.0f, 1.0f, 20, fl::Vec3(0.0f), fl::Quat(1, 0, 0, 0));
  EXPECT_EQ(bodiless.CurrentBody(), nullptr);
  // The 100 passed in becomes 115 at place 20, so the health is still worked out when there is no
  // body to show.
  EXPECT_FLOAT_EQ(bodiless.GetMaxHealth(), 115.0f);
  // The enemy must also get through a frame's update while it has no body.
  engine.RunFrame();
}

}  // namespace
