/*
 * Writes the status fields as one compact JSON object; ordered_json keeps the keys in the order
 * they are added here.
 */
#include "platform/backend/web/WebStatus.h"

#include <nlohmann/json.hpp>

namespace fl {

std::string WebStatus::ToJson() const {
  nlohmann::ordered_json j;
  j["frames"] = frames;
  j["levelsEnded"] = levelsEnded;
  j["levelsWon"] = levelsWon;
  j["savedLevel"] = savedLevel;
  j["money"] = money;
  j["focused"] = focused;
  j["playing"] = playing;
  j["done"] = done;
  j["interactiveMs"] = interactiveMs;
  j["fps"] = fps;
  j["frameMs"] = frameMs;
  return j.dump();
}

}  // namespace fl
