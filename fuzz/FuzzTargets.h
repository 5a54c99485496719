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

// The first byte picks a content file the game's scenes read (modulo their count), the rest
// replaces that file in a copy of content/. Input the game's parser refuses stops there; a
// level template is built alone in an empty scene; for any other file the game starts and
// runs scene 1 headless for a second.
void SceneContent(const std::uint8_t* data, std::size_t size);
// The resource name for a first byte ("Combat", "Levels/Level 1", ...).
std::string SceneContentName(std::uint8_t selector);

}  // namespace fl::fuzz
