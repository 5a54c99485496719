#pragma once
// The developer panel: sets the saved level from a typed number, or wipes the progress.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/Component.h"

namespace fl {
class InputField;
}

class DevPanel : public fl::Component {
 public:
  // The field where the developer types a level number.
  fl::InputField* ipf = nullptr;

  // Sets the saved level from the field (not written to the file here).
  void Call();
  // Replaces the save record with a fresh one (not written to the file here).
  void ResetData();

  // A decimal whole number in 32 bits, with optional surrounding white space and sign;
  // nothing for any other text.
  static std::optional<std::int32_t> ParseLevel(std::string_view text);

 private:
  void ChangeLevel();
};
