#pragma once
// Scales an object up (showing) or down (hiding) along two authored curves; hiding ends by
// switching the component's object off.
#include <string_view>

#include "platform/content/Curve.h"
#include "platform/core/Component.h"

namespace fl {
class Transform;
}

class CustomPopUp : public fl::Component {
 public:
  // Scale over curve time while showing; curve time runs at four times the frame time.
  fl::Curve popUpCurve;
  // Scale over curve time while hiding; curve time runs with the frame time.
  fl::Curve popDownCurve;
  // Showing scales the vertical axis only.
  bool onlyY = false;
  // The object whose scale moves; the component's own object when left unset.
  fl::Transform* tr = nullptr;
  // Editor-style triggers: setting one starts that animation in the next frame.
  bool testPopUp = false;
  bool testPopDown = false;

  // Starts showing from curve time 0, cancelling hiding.
  void StartPopUP();
  // Starts hiding from curve time 0, cancelling showing.
  void StartPopDOWN();

  // Takes both curves and onlyY from a named entry of content/PopUps.json; on failure logs,
  // keeps the current values and returns false.
  bool LoadCurves(std::string_view preset);

  float Timer() const { return timer; }
  bool IsShowing() const { return startPopUp; }
  bool IsHiding() const { return startPopDown; }

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void PopUp();
  void PopDown();

  float timer = 0.0f;
  bool startPopUp = false;
  bool startPopDown = false;
};
