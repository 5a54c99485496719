#pragma once
// Switches the game scene's panels between the menu, game, win, lose, settings and dev views.
#include <vector>

#include "framework/PanelType.h"
#include "platform/core/Component.h"

namespace StandardAssets {

class PanelTypeHolder;

class PanelManager : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static PanelManager* manager;

  // Every panel below this object's top-level ancestor, in depth-first order.
  std::vector<PanelTypeHolder*> allPanels;

  // Shows or hides the first panel of this kind; warns when there is none.
  void Activate(PanelType panelType, bool activate);
  void DisableAll();
  void MenuPanel();
  void GamePanel();
  void WinPanel();
  void LosePanel();
  void SettingsPanel();
  void DevPanel();
  // During a level: the pause panel over the fight, which stands still until ResumeGame.
  // Elsewhere nothing happens.
  void PausePanel();
  void ResumeGame();
  // Over the menu: asks whether to quit; MenuPanel answers no, QuitGame yes.
  void QuitPanel();
  void QuitGame();
  // Button actions.
  void StartGame();
  void NextScene();
  void ReloadScene();

  // Whether the first panel of this kind is shown.
  bool IsShown(PanelType panelType) const;
  // The keys: Escape (or Back) opens the pause panel during a level and closes it again, asks
  // whether to quit on the menu and goes back from the other panels; Enter (and Space in a
  // release build) presses the panel's main button on the menu, win and lose panels.
  void HandleKeys();

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
};

}  // namespace StandardAssets
