/*
 * Shows the views of the game scene by switching the root objects of tagged panels on and off.
 * OnStart collects the panels once, so the view methods have nothing to switch before it has run.
 * Keys and buttons lead to the same methods, which switch panels here or hand over to SA to start
 * a level or change the scene. PausePanel takes a hold on GamePause; ResumeGame, DisableAll and
 * OnDestroy give it back.
 */
#include "framework/PanelManager.h"

#include <string>

#include "framework/GamePause.h"
#include "framework/PanelTypeHolder.h"
#include "framework/SA.h"
#include "framework/TapInput.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "world/EventSounds.h"

namespace StandardAssets {

PanelManager* PanelManager::manager = nullptr;

void PanelManager::OnCreate() { manager = this; }

void PanelManager::OnDestroy() {
  // A manager created since then keeps its place, because the pointer is cleared only while it
  // still names this object.
  if (manager == this) manager = nullptr;
  // A scene left while paused must not leave the panel's hold behind.
  GamePause::Release(GamePause::Holder::panel);
}

void PanelManager::OnUpdate() { HandleKeys(); }

bool PanelManager::IsShown(PanelType panelType) const {
  for (const PanelTypeHolder* holder : allPanels)
    if (holder->panelType == panelType) return holder->Owner().ActiveSelf();
  return false;
}

void PanelManager::HandleKeys() {
  if (fl::Input::KeyWentDown(fl::Key::Escape)) {
    if (IsShown(PanelType::pause))
      ResumeGame();
    else if (IsShown(PanelType::game))
      PausePanel();
    else if (IsShown(PanelType::quit) || IsShown(PanelType::settings) || IsShown(PanelType::dev))
      MenuPanel();
    else if (IsShown(PanelType::menu))
      QuitPanel();
    // Escape uses up the frame, so a tap key pressed together with it does not also press a main
    // button.
    return;
  }
  if (!TapInput::KeyWentDown()) return;
  if (IsShown(PanelType::menu))
    StartGame();
  else if (IsShown(PanelType::win))
    NextScene();
  else if (IsShown(PanelType::lose))
    ReloadScene();
}

void PanelManager::PausePanel() {
  // SA::EndGame clears IsGame at once but may show the result later; in that gap the game panel is
  // still up and pausing is refused.
  if (!SA::IsGame() || !IsShown(PanelType::game)) return;
  Activate(PanelType::game, false);
  Activate(PanelType::pause, true);
  GamePause::Hold(GamePause::Holder::panel);
}

void PanelManager::ResumeGame() {
  if (!IsShown(PanelType::pause)) return;
  Activate(PanelType::pause, false);
  Activate(PanelType::game, true);
  GamePause::Release(GamePause::Holder::panel);
}

void PanelManager::QuitPanel() {
  DisableAll();
  Activate(PanelType::quit, true);
}

void PanelManager::QuitGame() {
  if (fl::Engine::HasCurrent()) fl::Engine::Current().Quit();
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
  GamePause::Release(GamePause::Holder::panel);
}

void PanelManager::MenuPanel() {
  DisableAll();
  Activate(PanelType::menu, true);
  Activate(PanelType::level, true);
  Activate(PanelType::coins, true);
}

void PanelManager::GamePanel() {
  // The level and coins panels that MenuPanel switched on stay on during the level.
  Activate(PanelType::menu, false);
  Activate(PanelType::game, true);
}

void PanelManager::WinPanel() {
  // Does nothing unless the pause panel is up; then it ends the pause, so the result does not
  // appear over a game that stands still.
  ResumeGame();
  Activate(PanelType::game, false);
  Activate(PanelType::level, false);
  Activate(PanelType::win, true);
  EventSounds::Play(EventSounds::Event::win);
}

void PanelManager::LosePanel() {
  ResumeGame();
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
  // The flag is static and outlasts the scene. Left true, it would make SA::StartGame return at
  // once after the reload.
  SA::SetIsGame(false);
  SA::ReloadScene(1);
}

}  // namespace StandardAssets
