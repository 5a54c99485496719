#include "framework/PanelManager.h"

#include <string>

#include "framework/PanelTypeHolder.h"
#include "framework/SA.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "world/EventSounds.h"

namespace StandardAssets {

PanelManager* PanelManager::manager = nullptr;

void PanelManager::OnCreate() { manager = this; }

void PanelManager::OnDestroy() {
  if (manager == this) manager = nullptr;
}

void PanelManager::OnStart() {
  fl::Transform* top = &GetTransform();
  while (top->Parent()) top = top->Parent();
  allPanels = top->Owner().GetComponentsInChildren<PanelTypeHolder>(true);
  DisableAll();
  MenuPanel();
  fl::Log::Info("Game scene ready");
}

void PanelManager::Activate(PanelType panelType, bool activate) {
  for (PanelTypeHolder* holder : allPanels)
    if (holder->panelType == panelType) {
      holder->Owner().SetActive(activate);
      return;
    }
  fl::Log::Warning("SA: Panel not found: " + std::string(PanelTypeName(panelType)));
}

void PanelManager::DisableAll() {
  for (PanelTypeHolder* holder : allPanels) holder->Owner().SetActive(false);
}

void PanelManager::MenuPanel() {
  DisableAll();
  Activate(PanelType::menu, true);
  Activate(PanelType::level, true);
  Activate(PanelType::coins, true);
}

void PanelManager::GamePanel() {
  Activate(PanelType::menu, false);
  Activate(PanelType::game, true);
}

void PanelManager::WinPanel() {
  Activate(PanelType::game, false);
  Activate(PanelType::level, false);
  Activate(PanelType::win, true);
  EventSounds::Play(EventSounds::Event::win);
}

void PanelManager::LosePanel() {
  Activate(PanelType::game, false);
  Activate(PanelType::level, false);
  Activate(PanelType::lose, true);
  EventSounds::Play(EventSounds::Event::lose);
}

void PanelManager::SettingsPanel() {
  DisableAll();
  Activate(PanelType::settings, true);
}

void PanelManager::DevPanel() {
  DisableAll();
  Activate(PanelType::dev, true);
}

void PanelManager::StartGame() { SA::StartGame(true); }

void PanelManager::NextScene() { SA::ReloadScene(1); }

void PanelManager::ReloadScene() {
  SA::SetIsGame(false);
  SA::ReloadScene(1);
}

}  // namespace StandardAssets
