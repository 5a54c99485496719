/*
 * Computes a piece's heading as the unnormalised difference of two world positions.
 */
#include "world/EnvironmentScript.h"

#include "platform/core/Transform.h"

fl::Vec3 EnvironmentScript::FindDir() const {
  if (!midP || !endP) return fl::Vec3(0.0f);
  return endP->Position() - midP->Position();
}
