#pragma once
// The bootstrap component of scene 0: keeps one bootstrap object alive for the run, starts
// the framework, and initialises the outside services.
#include <string>

#include "platform/core/Component.h"

namespace StandardAssets {

class Initialize : public fl::Component {
 public:
  void OnCreate() override;
  void OnDestroy() override;

  // The single-instance rule, the scene-0 check and the framework start-up.
  void Init();

  // The outside-service settings read from content "Services": the application identifier
  // and the locale of the social-network app-event service.
  struct ServiceSettings {
    std::string appEventsAppId;
    std::string appEventsLocale = "en_US";
  };
  // Reads content "Services"; a missing or malformed file gives the defaults and one warning.
  static ServiceSettings LoadServiceSettings();
};

}  // namespace StandardAssets
