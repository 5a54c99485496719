/*
 * Turns the settings JSON into a SettingsData record and converts its enumerations to and from
 * their names. LoadFromContent checks the resource name, loads the JSON and hands it to FromJson,
 * which reads four sections over a record already holding its defaults. Faults collect in two
 * places, the content reader and a separate string for unknown enumeration names, and either one
 * discards the whole record. The text styles come from a second asset, loaded only once the
 * settings themselves have passed.
 */
#include "framework/SettingsData.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "framework/TextSettingsData.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"

namespace StandardAssets {
namespace {

template <typename Enum, std::size_t N>
std::string_view NameIn(const std::array<std::string_view, N>& names, Enum value) {
  // A negative value turns into a very large index here, so the single bound check below covers
  // both ends and gives an empty name.
  auto i = static_cast<std::size_t>(value);
  return i < N ? names[i] : std::string_view{};
}

// The reverse of NameIn: the position in `names` is the enumerator's value, so the two must be
// kept in the same order.
template <typename Enum, std::size_t N>
std::optional<Enum> ValueIn(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<Enum>(i);
  return std::nullopt;
}

// Reads an enumeration written as its name; an unknown name is recorded in `error`.
template <typename Enum, std::size_t N>
Enum ReadEnum(const fl::ContentReader& reader, const char* field,
              const std::array<std::string_view, N>& names, Enum fallback, std::string& error) {
  if (!reader.Has(field)) return fallback;
  std::string name = reader.String(field, std::string(NameIn(names, fallback)));
  // With the reader already failed, its own error is the one to report, so the name is not
  // checked.
  if (!reader.Ok()) return fallback;
  if (auto value = ValueIn<Enum>(names, name)) return *value;
  // Only the first unknown name is kept; later ones still fall back but leave the message alone.
  if (error.empty()) {
    std::string expected;
    // The separator goes before every name but the first, so the loading types are listed as
    // "directly", "async".
    for (std::size_t i = 0; i < N; ++i) expected += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
    error = reader.File() + ": field \"" + reader.Path() + "." + field + "\": expected one of " + expected +
            ", found \"" + name + "\"";
  }
  return fallback;
}

}  // namespace

namespace {
bool g_developmentSwitch = false;
}  // namespace

void SettingsData::SetDevelopmentSwitch(bool on) { g_developmentSwitch = on; }

bool SettingsData::DevelopmentSwitch() { return g_developmentSwitch; }

std::string_view SettingsData::NameOf(BuildType value) { return NameIn(BuildTypeNames, value); }
std::string_view SettingsData::NameOf(LoadingType value) { return NameIn(LoadingTypeNames, value); }
std::string_view SettingsData::NameOf(LoadingStyle value) { return NameIn(LoadingStyleNames, value); }
std::optional<SettingsData::BuildType> SettingsData::BuildTypeFromName(std::string_view name) {
  return ValueIn<BuildType>(BuildTypeNames, name);
}
std::optional<SettingsData::LoadingType> SettingsData::LoadingTypeFromName(std::string_view name) {
  return ValueIn<LoadingType>(LoadingTypeNames, name);
}
std::optional<SettingsData::LoadingStyle> SettingsData::LoadingStyleFromName(std::string_view name) {
  return ValueIn<LoadingStyle>(LoadingStyleNames, name);
}

// Every read passes the record's present value as its fallback, so an absent field keeps the
// default from the class. `warning` may be null, and it is written only when something is wrong,
// so a caller that reuses the string must clear it first.
std::shared_ptr<SettingsData> SettingsData::FromJson(const nlohmann::json& json, std::string file,
                                                     std::string* warning) {
  fl::ContentReader reader(std::move(file), json);
  std::string ownError;
  auto s = std::make_shared<SettingsData>();

  {
    fl::ContentReader r = reader.Child("releaseSettings");
    auto& rs = s->releaseSettings;
    rs.buildType = ReadEnum(r, "buildType", BuildTypeNames, rs.buildType, ownError);
    rs.privacyPolicyTitle = r.String("privacyPolicyTitle", rs.privacyPolicyTitle);
    rs.privacyPolicyURL = r.String("privacyPolicyURL", rs.privacyPolicyURL);
    rs.privacyPolicyDescription = r.String("privacyPolicyDescription", rs.privacyPolicyDescription);
  }
  {
    fl::ContentReader r = reader.Child("loadSettings");
    auto& ls = s->loadSettings;
    ls.loadSaveData = r.Bool("loadSaveData", ls.loadSaveData);
    ls.loadingType = ReadEnum(r, "loadingType", LoadingTypeNames, ls.loadingType, ownError);
    ls.loadingStyle = ReadEnum(r, "loadingStyle", LoadingStyleNames, ls.loadingStyle, ownError);
    ls.loadingColor = r.Color("loadingColor", ls.loadingColor);
  }
  {
    fl::ContentReader r = reader.Child("otherSettings");
    auto& os = s->otherSettings;
    os.haptics = r.Bool("haptics", os.haptics);
    os.fadeTime = r.Float("fadeTime", os.fadeTime);
    os.timeDistance = r.Float("timeDistance", os.timeDistance);
    os.imageFadeInTime = r.Float("imageFadeInTime", os.imageFadeInTime);
  }
  // Held outside the section's block because the asset it names is loaded after the check on all
  // four sections.
  std::string textStyles;
  {
    fl::ContentReader r = reader.Child("uiSettings");
    auto& ui = s->uiSettings;
    textStyles = r.String("textStyles");
    ui.levelText = r.String("levelText", ui.levelText);
    ui.includeCurrentLevel = r.Bool("includeCurrentLevel", ui.includeCurrentLevel);
    ui.levelCompletedText = r.String("levelCompletedText", ui.levelCompletedText);
    ui.levelFailedText = r.String("levelFailedText", ui.levelFailedText);
  }

  // One check after all the reads is enough, since nothing has left this function yet. When both
  // kinds of fault are present, the reader's error is reported and the enumeration's is dropped.
  if (!reader.Ok() || !ownError.empty()) {
    if (warning) *warning = !reader.Ok() ? reader.Error() : ownError;
    return nullptr;
  }

  // The text styles are a second asset; when it is at fault the settings still stand.
  if (!textStyles.empty()) {
    // A separate string lets the warning name the settings field first and then give the style
    // loader's own reason.
    std::string styleError;
    s->uiSettings.textStyles = TextSettingsData::LoadFromContent(textStyles, &styleError);
    if (!s->uiSettings.textStyles && warning)
      *warning = reader.File() + ": field \"uiSettings.textStyles\": the text styles \"" + textStyles +
                 "\" could not be loaded: " + styleError;
  }
  return s;
}

// A null result alone does not tell a missing file from a faulty one; the caller has to look at
// `warning` for that.
std::shared_ptr<SettingsData> SettingsData::LoadFromContent(std::string_view resourceName,
                                                            std::string* warning) {
  std::string file = std::string(resourceName) + ".json";
  // The name is checked before Exists so that a malformed one gets a warning instead of passing
  // silently as a missing file.
  if (!fl::Resources::IsValidName(resourceName)) {
    if (warning) *warning = file + ": not a valid content name";
    return nullptr;
  }
  if (!fl::Resources::Exists(resourceName)) return nullptr;
  std::string loadError;
  auto json = fl::Resources::LoadJson(resourceName, &loadError);
  if (!json) {
    if (warning) *warning = std::move(loadError);
    return nullptr;
  }
  // `file` is given up here, which is fine because the earlier warning that uses it has already
  // returned.
  return FromJson(*json, std::move(file), warning);
}

}  // namespace StandardAssets
