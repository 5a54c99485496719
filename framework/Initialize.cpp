#include "framework/Initialize.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "framework/SA.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"

namespace StandardAssets {

namespace {
constexpr const char* kServicesResource = "Services";

// The text field `key` of `json`, or nothing with a warning naming the file and field.
std::optional<std::string> TextField(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  if (!it->is_string()) {
    fl::Log::Warning(std::string("SA: content/") + kServicesResource + ".json: field '" + key +
                     "' should be a text; the default is used");
    return std::nullopt;
  }
  return it->get<std::string>();
}
}  // namespace

Initialize::ServiceSettings Initialize::LoadServiceSettings() {
  ServiceSettings settings;
  std::string error;
  std::optional<nlohmann::json> json = fl::Resources::LoadJson(kServicesResource, &error);
  if (!json || !json->is_object()) {
    fl::Log::Warning(
        "SA: " + (json ? std::string("content/") + kServicesResource + ".json is not an object" : error) +
        "; the app-event service starts without an application identifier");
    return settings;
  }
  if (auto id = TextField(*json, "appEventsAppId"))
    settings.appEventsAppId = *id;
  else
    fl::Log::Warning(std::string("SA: content/") + kServicesResource +
                     ".json has no text 'appEventsAppId'; the app-event service starts without one");
  if (auto locale = TextField(*json, "appEventsLocale")) settings.appEventsLocale = *locale;
  return settings;
}

void Initialize::OnCreate() {
  Init();
  // The services are initialised whatever Init decided, also for a duplicate.
  const ServiceSettings services = LoadServiceSettings();
  fl::Services::AppEvents().Initialize(services.appEventsAppId, services.appEventsLocale);
  fl::Services::Analytics().Initialize();
}

void Initialize::OnDestroy() {
  if (SA::Init == this) SA::Init = nullptr;
}

void Initialize::Init() {
  if (SA::Init && SA::Init != this && !SA::Init->IsDestroyed()) {
    // Start-up ran before and its object survived: this one is a duplicate.
    SetEnabled(false);
    Owner().SetActive(false);
    Owner().GetScene().Destroy(Owner());
    return;
  }
  fl::Engine& engine = fl::Engine::Current();
  if (engine.CurrentScene().BuildIndex() != 0) {
    SA::LoadScene(0);
    return;
  }
  SA::Init = this;
  // The game scene is built from most of the content; reading it ahead on other threads
  // takes the reading off the frame that builds it.
  fl::Resources::ReadAheadAll();
  Owner().GetTransform().SetParent(nullptr, true);
  engine.KeepAcrossLoads(Owner());
  SA::Hide::Initialize();
}

}  // namespace StandardAssets
