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

}  // namespace
