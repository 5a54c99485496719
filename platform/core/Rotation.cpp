/*
 * Turns Euler angles into quaternions and back, builds facing rotations, and blends or measures
 * rotations. Angles enter and leave in degrees while the trigonometry runs in radians.
 * QuatFromEuler and EulerFromQuat share the order yaw * pitch * roll, so changing the product in
 * one means deriving the matrix reads in the other again.
 */
#include "platform/core/Rotation.h"

#include <algorithm>
#include <cmath>

namespace fl {

namespace {
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // A tiny negative remainder such as -1e-9 plus 360 rounds to exactly 360 in float; this brings
  // it back to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Quat QuatFromEuler(float pitch, float yaw, float roll) {
  const Quat qx = glm::angleAxis(glm::radians(pitch), kRight);
  const Quat qy = glm::angleAxis(glm::radians(yaw), kUp);
  const Quat qz = glm::angleAxis(glm::radians(roll), kForward);
  return glm::normalize(qy * qx * qz);
}

Quat QuatFromEuler(Vec3 degrees) { return QuatFromEuler(degrees.x, degrees.y, degrees.z); }

// asin yields only -90 to 90, so a pitch beyond that comes back as an equal triple: (120, 0, 0)
// returns about (60, 180, 180).
Vec3 EulerFromQuat(Quat q) {
  // R = Ry(yaw) * Rx(pitch) * Rz(roll); read the angles back from the matrix.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  float pitch = std::asin(sinPitch);
  float yaw, roll;
  if (std::abs(sinPitch) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    yaw = std::atan2(-m[0][2], m[0][0]);
    // Yaw and roll turn about the same axis here: pitch 90, yaw 30, roll 10 returns yaw 20, roll
    // 0.
    roll = 0.0f;
  }
  return {Wrap360(glm::degrees(pitch)), Wrap360(glm::degrees(yaw)), Wrap360(glm::degrees(roll))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to the hint: use another hint.
    const Vec3 alt = std::abs(f.y) < 0.99f ? kUp : kForward;
    r = glm::cross(alt, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // q and -q are the same rotation; a negative dot means the blend would take the long way round.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(
      Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

Quat Slerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

float AngleBetween(Quat a, Quat b) {
  // abs treats q and -q as one rotation, so the result lies in 0 to 180; min stops rounding above
  // 1 from turning acos into NaN.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace fl
