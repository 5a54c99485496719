#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"
#include "platform/render/Camera.h"

using namespace fl;

namespace {

TEST(CameraTest, WorldToScreenKeepsRightOnTheRightAndUpOnTop) {
  HeadlessBackend backend;
  backend.SetScreenSize(720, 1280);
  Engine engine(backend);
  engine.RunFrame();
  Camera& cam = engine.CurrentScene().CreateObject("cam").AddComponent<Camera>();
  struct Case {
    Vec3 position;
    Vec3 euler;
  };
  // Facing +z from the origin, and facing -x from elsewhere (right is then +z).
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{3, 1, -2}, {0, -90, 0}}}) {
    cam.GetTransform().SetPosition(c.position);
    cam.GetTransform().SetEulerAngles(c.euler);
    const Transform& t = cam.GetTransform();
    const Vec3 ahead = t.Position() + 5.0f * t.Forward();
    const Vec3 centre = cam.WorldToScreen(ahead);
    EXPECT_NEAR(centre.x, 360.0f, 0.01f);
    EXPECT_NEAR(centre.y, 640.0f, 0.01f);
    EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
    EXPECT_GT(cam.WorldToScreen(ahead + t.Right()).x, centre.x + 1.0f);
    EXPECT_GT(cam.WorldToScreen(ahead + t.Up()).y, centre.y + 1.0f);
    EXPECT_LT(cam.WorldToScreen(t.Position() - 5.0f * t.Forward()).z, 0.0f) << "behind the camera";
  }
}

// The main camera is the first active camera marked main in scene order (current scene, then
// the persistent one), else the first active camera; cameras that are off, gone or in another
// engine's scenes never count.
TEST(CameraTest, MainIsTheFirstActiveMainCameraInSceneOrder) {
  HeadlessBackend otherBackend;
  Engine other(otherBackend);
  Camera& elsewhere = other.CurrentScene().CreateObject("elsewhere").AddComponent<Camera>();
  HeadlessBackend backend;
  Engine engine(backend);
  engine.RunFrame();
  ASSERT_TRUE(elsewhere.IsActive());
  EXPECT_EQ(Camera::Main(), nullptr) << "the only camera belongs to another engine";

  Scene& scene = engine.CurrentScene();
  Camera& plain = scene.CreateObject("plain").AddComponent<Camera>();
  plain.SetMain(false);
  EXPECT_EQ(Camera::Main(), &plain) << "no camera is marked main: the first active one";
  Camera& kept = engine.PersistentScene().CreateObject("kept").AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), &kept);
  // Two marked main: the one first in depth-first order of the current scene wins, even
  // when it was made later.
  SceneObject& holder = scene.CreateObject("holder");
  Camera& late = scene.CreateObject("late").AddComponent<Camera>();
  Camera& early = scene.CreateObject("early").AddComponent<Camera>();
  early.GetTransform().SetParent(&holder.GetTransform());
  holder.GetTransform().SetAsFirstSibling();
  EXPECT_EQ(Camera::Main(), &early);
  holder.SetActive(false);
  EXPECT_EQ(Camera::Main(), &late);
  late.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &kept) << "the current scene has no main camera left";
  kept.SetMain(false);
  EXPECT_EQ(Camera::Main(), &plain) << "none marked main: the first active, current scene first";
  scene.Destroy(plain.Owner());
  engine.RunFrame();
  EXPECT_EQ(Camera::Main(), &kept);
  holder.SetActive(true);
  EXPECT_EQ(Camera::Main(), &early);
}

}  // namespace
