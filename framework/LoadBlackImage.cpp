/*
 * Copies the loading style and colour from the settings to the image on its own object, once each
 * at creation, start and first update, and then switches itself off.
 */
#include "framework/LoadBlackImage.h"

#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

namespace StandardAssets {

void LoadBlackImage::Apply() {
  // Without settings the image stays as it is.
  if (!SA::Settings) return;
  fl::Image* image = Owner().GetComponent<fl::Image>();
  if (!image) return;
  const SettingsData::LoadSettings& load = SA::Settings->loadSettings;
  image->SetEnabled(load.loadingStyle == SettingsData::LoadingStyle::black);
  image->SetColor(load.loadingColor);
}

void LoadBlackImage::OnCreate() { Apply(); }

void LoadBlackImage::OnStart() { Apply(); }

void LoadBlackImage::OnUpdate() {
  Apply();
  // The settings do not change while the game runs.
  SetEnabled(false);
}

}  // namespace StandardAssets
