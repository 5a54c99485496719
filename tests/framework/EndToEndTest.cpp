/*
 * Plays one whole round of the game through its own interface: start from the menu, win, press
 * next, and arrive at the menu of the following level. Controls are found by object name and
 * tapped at their screen centre, and waits run frames until a condition holds or a frame limit is
 * reached. Only the fight is replaced, by a direct call to SA::EndGame. Afterwards the test reads
 * the save file and the analytics lines from the harness's data folder, so it checks what was
 * written as well as what was shown.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveFile.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;
using nlohmann::ordered_json;

namespace {

// The centre of a control on the screen, looked up by its object's name.
bool CentreOf(fl::test::GameHarness& game, const char* name, fl::Vec2& out) {
  fl::SceneObject* o = game.CurrentScene().Find(name);
  // A missing object or one without a UiRect gives false and leaves out untouched, so callers must
  // check the result before tapping.
  if (!o) return false;
  const fl::UiRect* rect = o->GetComponent<fl::UiRect>();
  if (!rect) return false;
  const fl::Rect r = rect->ScreenRect();
  out = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  return true;
}

// Both statics are tested for null before use, as they may be unset while a scene loads. Waiting
// for the fade to stop animating keeps the taps from coming in the middle of it.
bool SceneOneSettled() {
  return PanelManager::manager && PanelManager::manager->IsStarted() && FadeScript::fadeScript &&
         !FadeScript::fadeScript->animate;
}

// Parses one JSON value per line and skips blank lines, which the parser would reject with an
// exception. A file that cannot be opened gives an empty list, so the lookups then find nothing.
std::vector<ordered_json> ReadLines(const std::filesystem::path& file) {
  std::vector<ordered_json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(ordered_json::parse(line));
  return lines;
}

// Returns the first match, or null. A key that is absent reads as an empty string and simply does
// not match. The pointer refers into the given vector, which must stay alive and unchanged while
// it is used.
const ordered_json* FindLine(const std::vector<ordered_json>& lines, const std::string& service,
                             const std::string& call, const std::string& name) {
  for (const auto& l : lines)
    if (l.value("service", "") == service && l.value("call", "") == call && l.value("name", "") == name)
      return &l;
  return nullptr;
}

TEST(EndToEndTest, StartWinNextReloadsSceneOneAndRecordsTheLevel) {
  fl::test::GameHarness::Options options;
  options.recordServices = false;
  fl::test::GameHarness game(options);

  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && SceneOneSettled(); }, 600));
  // Kept so that the wait after "Next Button" can tell the reloaded scene's manager from this one;
  // the scene number is 1 both times.
  PanelManager* first = PanelManager::manager;
  ASSERT_TRUE(game.CurrentScene().Find("Menu Panel"));

  // The menu's start control, pressed where it is drawn.
  fl::Vec2 start;
  ASSERT_TRUE(CentreOf(game, "Start Button", start));
  game.Tap(start);
  ASSERT_TRUE(game.RunUntil([] { return SA::IsGame(); }, 10));
  EXPECT_TRUE(game.CurrentScene().Find("Game Panel"));
  EXPECT_FALSE(game.CurrentScene().Find("Menu Panel"));

  // Stands in for the fight.
  game.RunSeconds(1.5);
  // Ending about 1.5 s into the level puts the time well inside a whole second, so the finish
  // event's "time" of 1 does not hinge on a frame or two.
  SA::EndGame(true, 0.5f, false, true);
  ASSERT_TRUE(game.RunUntil([&] { return game.CurrentScene().Find("Win Panel") != nullptr; }, 120));
  // The stored level is one behind the caption: after the first win it is 1, while the reloaded
  // menu reads "LEVEL 2".
  EXPECT_EQ(SA::GetLevel(), 1);

  fl::Vec2 next;
  ASSERT_TRUE(CentreOf(game, "Next Button", next));
  game.Tap(next);
  ASSERT_TRUE(game.RunUntil(
      [&] {
        // Scene 1 is already current when the tap is made, so InScene alone would be satisfied at
        // once; a different manager shows that the reload took place.
        return game.InScene(1) && PanelManager::manager && PanelManager::manager != first &&
               SceneOneSettled();
      },
      600));
  EXPECT_TRUE(game.CurrentScene().Find("Menu Panel"));
  fl::SceneObject* caption = game.CurrentScene().Find("Level Caption");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->GetComponent<fl::Text>(), nullptr);
  EXPECT_EQ(caption->GetComponent<fl::Text>()->String(), "LEVEL 2");

  // The saved record.
  std::ifstream in(game.DataFolder() / "save.data", std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::string error;
  const auto record = SaveFile::Decode(bytes, &error);
  // Stops here when decoding fails, since the record is dereferenced next, and prints the
  // decoder's reason.
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->level, 1);

  // The level events, as the outside services received them.
  const auto lines = ReadLines(game.DataFolder() / "analytics.jsonl");
  const ordered_json* startEvent = FindLine(lines, "appEvents", "event", "levelStart");
  ASSERT_NE(startEvent, nullptr);
  const ordered_json expectedStart = ordered_json::parse(
      R"({"level_number":1,"level_name":1,"level_count":0,"level_loop":1,"level_random":"False","level_type":"normal"})");
  // Comparing dumped text checks the order of the keys as well as their values, because
  // ordered_json keeps the order in which they were read. Parsing the expected text first evens
  // out spacing.
  EXPECT_EQ((*startEvent)["params"].dump(), expectedStart.dump());
  ASSERT_NE(FindLine(lines, "analytics", "progression", "levelStart_0001"), nullptr);
  EXPECT_EQ((*FindLine(lines, "analytics", "progression", "levelStart_0001"))["status"], "Start");

  // The finish event carries level_count 1 where the start event had 0, while level_number is 1 in
  // both.
  const ordered_json* endEvent = FindLine(lines, "appEvents", "event", "levelFinish");
  ASSERT_NE(endEvent, nullptr);
  const ordered_json expectedEnd = ordered_json::parse(
      R"({"level_number":1,"level_name":1,"level_count":1,"level_loop":1,"level_random":"False",)"
      R"("level_type":"normal","result":"win","progress":100,"continue":0,"time":1})");
  EXPECT_EQ((*endEvent)["params"].dump(), expectedEnd.dump());
  const ordered_json* complete = FindLine(lines, "analytics", "progression", "levelComplete_0001");
  ASSERT_NE(complete, nullptr);
  EXPECT_EQ((*complete)["status"], "Complete");

  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error), 0);
  int ready = 0;
  for (const auto& e : game.Logs().Entries()) ready += e.message == "Game scene ready";
  // One message for the first load of the game scene and one for the reload; a third would mean an
  // extra load.
  EXPECT_EQ(ready, 2);
}

}  // namespace
