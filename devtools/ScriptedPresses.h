#pragma once
// Development aid: presses named interface controls at given frames, as a tap at the centre of
// each control through the same input a person's press takes (e.g. to open the settings panel
// for a screenshot).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class ScriptedPresses : public fl::Component {
 public:
  using TapFunction = std::function<void(fl::Vec2)>;

  // One press: the control's object name, and the first frame (1-based) it may be pressed.
  struct Press {
    std::int64_t frame = 1;
    std::string control;
  };

  // Reads "FRAME:NAME" (e.g. "60:Settings Button"); on failure says why.
  static bool ParsePress(const std::string& text, Press* press, std::string* error);

  ScriptedPresses(TapFunction tap, std::vector<Press> presses);

  // Presses that have not happened yet (their control was not shown, or was covered, from
  // their frame on).
  std::vector<Press> Pending() const;

  void OnUpdate() override;

 private:
  TapFunction tap_;
  std::vector<Press> presses_;  // in the order given
  std::vector<bool> done_;
};
