#pragma once
// Rotation helpers: Euler angles in degrees, look rotations and interpolation.
#include "platform/core/Math.h"

namespace fl {

// Euler angles in degrees: pitch about x, yaw about y, roll about z; roll is applied
// first, then pitch, then yaw (q = yaw * pitch * roll).
Quat QuatFromEuler(Vec3 degrees);
Quat QuatFromEuler(float pitch, float yaw, float roll);
// The inverse of QuatFromEuler, each angle in [0, 360).
Vec3 EulerFromQuat(Quat q);
// The rotation whose forward (+z) is `forward` and whose up lies as close to `up` as it can;
// a zero forward gives the identity, a forward parallel to `up` picks another hint.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// Normalised linear interpolation along the shorter arc, t clamped to 0..1.
Quat Nlerp(Quat a, Quat b, float t);
// Spherical interpolation along the shorter arc, t clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);
// Angle in degrees between two rotations.
float AngleBetween(Quat a, Quat b);

}  // namespace fl
