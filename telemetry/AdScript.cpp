/*
 * Holds the one switch for free rewards, which starts on, and answers advertising requests on the
 * spot, without keeping any request for later.
 */
#include "telemetry/AdScript.h"

namespace StandardAssets {

bool AdScript::free = true;

void AdScript::StartReward(std::string_view, const std::function<void()>& rvAction,
                           const std::function<void()>&) {
  if (free && rvAction) rvAction();
}

void AdScript::StartInterstitial(std::string_view, const std::function<void()>&) {}

void AdScript::StartBanner() {}

void AdScript::StopBanner() {}

}  // namespace StandardAssets
