#pragma once
// The inputs the fuzzing harnesses feed the game's readers, shared with the regression test
// that replays every input they ever crashed on.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fl::fuzz {

// Decodes bytes as a save file; a record that decodes must encode and decode to itself.
void SaveReader(const std::uint8_t* data, std::size_t size);

// The first byte picks a content loader (modulo their count), the rest is its JSON file:
// 0 curve, 1 framework settings, 2 text styles, 3 animation clips, 4 character body,
// 5 particle effect, 6 sound synthesis, 7 skeleton rig.
void ContentLoader(const std::uint8_t* data, std::size_t size);
// The content loader's name for a first byte.
std::string ContentLoaderName(std::uint8_t selector);

// The first byte picks a content file the game scene reads (modulo their count), the rest
// replaces that file in a copy of content/. Input the game's parser refuses stops there;
// otherwise the game, started once per process on the shipped content, builds its game
// scene again from the copy and runs it for a second.
void SceneContent(const std::uint8_t* data, std::size_t size);
// The resource name for a first byte ("Combat", "Panels", ...).
std::string SceneContentName(std::uint8_t selector);

// The same for the files start-up reads: each input starts the game afresh, which runs its
// start-up scene and then its game scene for a second.
void StartupContent(const std::uint8_t* data, std::size_t size);
// The resource name for a first byte ("StartupScene", "SettingsData", ...).
std::string StartupContentName(std::uint8_t selector);

// The bytes are a panel file: the game's panel builder builds its panels in a scene of
// their own, with the game manager, the HUD and the shipped progression content they are
// wired to, and runs it for a few frames.
void PanelContent(const std::uint8_t* data, std::size_t size);

// The bytes are a level template: built alone in an empty scene and run for a few frames.
void LevelContent(const std::uint8_t* data, std::size_t size);

}  // namespace fl::fuzz
