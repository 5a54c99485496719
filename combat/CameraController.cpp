/*
 * Eases the camera rig towards a point carried in the fighter's frame, once per post-update. The
 * fighter is looked up once in OnStart, so PlayerController::scr must be set by then; without it
 * the rig stays put.
 */
#include "combat/CameraController.h"

#include <algorithm>
#include <glm/common.hpp>

#include "combat/PlayerController.h"
#include "platform/core/Clock.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"

CameraController* CameraController::scr = nullptr;

void CameraController::OnCreate() { scr = this; }

void CameraController::OnDestroy() {
  // A newer instance may have taken scr already, and its pointer must survive.
  if (scr == this) scr = nullptr;
}

void CameraController::OnStart() {
  curOffset = followOffset;
  target = PlayerController::scr ? &PlayerController::scr->Owner() : nullptr;
  isFollowingPlayer = true;
}

void CameraController::SetFollow(bool value) { isFollowingPlayer = value; }

void CameraController::OnPostUpdate() {
  if (isFollowingPlayer) FollowPlayer();
}

void CameraController::FollowPlayer() {
  if (!target) return;
  const fl::Transform& t = target->GetTransform();
  curOffset = followOffset;
  // The follow is worked in double: far from the world's zero a float step of the easing
  // would round to nothing, or to half a unit.
  newPos = t.PrecisePosition() +
           glm::dvec3(curOffset.x * t.Right() + curOffset.y * t.Up() + curOffset.z * t.Forward());
  // At a rate of 8, a frame of 1/60 s covers about 0.13 of the way. The clamp stops frames longer
  // than 0.125 s from overshooting the goal.
  const float a = std::clamp(smoothing * fl::Clock::Current().FrameTime(), 0.0f, 1.0f);
  fl::Transform& rig = GetTransform();
  const glm::dvec3 position = glm::mix(rig.PrecisePosition(), newPos, double{a});
  // Only the position is eased; the angle follows the fighter at once.
  const fl::Vec3 e = t.EulerAngles();
  rig.SetPrecisePositionAndRotation(position, fl::QuatFromEuler(e.x + 20.0f, e.y + 295.0f, e.z));
}
