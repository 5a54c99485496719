/*
 * Deactivates the owning object for a release build type; while SA::Settings is null the object
 * stays as it was.
 */
#include "devtools/DisableOnRelease.h"

#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/SceneObject.h"

namespace StandardAssets {

void DisableOnRelease::OnCreate() {
  if (SA::Settings && SA::Settings->releaseSettings.buildType == SettingsData::BuildType::release)
    Owner().SetActive(false);
}

}  // namespace StandardAssets
