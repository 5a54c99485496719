#pragma once
// The follow rig: eases its object to a point fixed in the fighter's frame and keeps a fixed
// angle to the fighter, after all per-frame updates.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class SceneObject;
}

class CameraController : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static CameraController* scr;
  // Follow rate per second.
  float smoothing = 8.0f;
  // The camera's place in the fighter's frame: x right, y up, z forward.
  fl::Vec3 followOffset{0.0f};

  // Switches following on or off; while off the rig stays where it is.
  void SetFollow(bool value);
  bool IsFollowing() const { return isFollowingPlayer; }
  fl::SceneObject* Target() const { return target; }
  // The goal position computed in the last follow step; in double, exact far out too.
  fl::Vec3 GoalPosition() const { return fl::Vec3(newPos); }
  glm::dvec3 PreciseGoalPosition() const { return newPos; }

  void OnCreate() override;
  void OnStart() override;
  void OnPostUpdate() override;
  void OnDestroy() override;

 private:
  void FollowPlayer();

  fl::SceneObject* target = nullptr;
  fl::Vec3 curOffset{0.0f};
  glm::dvec3 newPos{0.0};
  bool isFollowingPlayer = false;
};
