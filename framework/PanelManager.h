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
  // Button actions.
  void StartGame();
  void NextScene();
  void ReloadScene();

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;
};

}  // namespace StandardAssets
