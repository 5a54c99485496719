// Every interface text of the game scene fits its box on every screen shape, for levels up to
// a million and every length of the money counter: the laid-out text is measured against its
// own rectangle, and that rectangle against its parent's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/GetCurrentLevel.h"
#include "framework/PanelManager.h"
#include "framework/PanelType.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/UIManager.h"
#include "progression/UpgradeButton.h"
#include "tests/support/GameHarness.h"
#include "world/WideLayout.h"

using StandardAssets::PanelManager;
using StandardAssets::PanelType;
using StandardAssets::SA;

namespace {

struct Size {
  int width, height;
};

// A whole canvas unit of slack for rounding in the layout.
constexpr float kSlack = 1.0f;

bool Within(const fl::Rect& inner, const fl::Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

// The screen-space texts below the interface canvases (the enemies' world-space labels are not
// panel texts), shown or not: every panel gets its turn.
std::vector<fl::Text*> PanelTexts(fl::Scene& scene) {
  std::vector<fl::Text*> out;
  for (fl::Canvas* canvas : scene.FindComponents<fl::Canvas>()) {
    if (canvas->Mode() != fl::Canvas::RenderMode::ScreenOverlay) continue;
    for (fl::Text* text : canvas->Owner().GetComponentsInChildren<fl::Text>(true)) out.push_back(text);
  }
  return out;
}

class SceneTextFit : public ::testing::TestWithParam<Size> {};

TEST_P(SceneTextFit, EveryTextFitsItsBoxAtEveryLevelAndSum) {
  const Size size = GetParam();
  fl::test::GameHarness game;
  game.Backend().SetScreenSize(size.width, size.height);
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && PanelManager::manager; }, 600));
  game.RunFrames(5);
  fl::Scene& scene = game.CurrentScene();
  const std::vector<fl::Text*> texts = PanelTexts(scene);
  ASSERT_GT(texts.size(), 30u);
  // Every panel and part that a level can show, at once: the measure is per box.
  for (fl::Canvas* canvas : scene.FindComponents<fl::Canvas>())
    for (fl::UiRect* rect : canvas->Owner().GetComponentsInChildren<fl::UiRect>(true))
      rect->Owner().SetActive(true);

  // Levels 1 to 1,000,000 as shown; the money counter's forms up to the largest short form.
  const std::vector<int> levels{0, 9, 99, 999, 9999, 99999, 999999};
  const std::vector<float> sums{0.0f, 888.0f, 8888.0f, 888888.0f, 8.888e8f, 8.888e17f, 9.99999e20f};
  for (const int level : levels) {
    SA::SaveData->level = level;
    for (auto* caption : scene.FindComponents<StandardAssets::GetCurrentLevel>(true))
      if (caption->text)
        caption->text->SetString(StandardAssets::GetCurrentLevel::Caption(caption->textType));
    for (const float money : sums) {
      SA::SaveData->money = money;
      UIManager::scr->UpdateMoneyText();
      for (auto* button : scene.FindComponents<UpgradeButton>(true)) button->Refresh();
      for (fl::Text* text : texts) {
        const fl::UiRect* rect = text->Owner().GetComponent<fl::UiRect>();
        if (!rect || text->String().empty()) continue;
        const fl::Rect box = rect->CanvasRect();
        const fl::Vec2 laid = text->LayoutSize();
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " level " << level + 1
                                        << " money " << money << ": '" << text->String() << "' ("
                                        << text->Owner().Name() << ") at size " << text->LayoutFontSize());
        EXPECT_LE(laid.x, box.width + kSlack) << "wider than its box";
        EXPECT_LE(laid.y, box.height + kSlack) << "taller than its box";
        if (const fl::Transform* parent = text->Owner().GetTransform().Parent())
          if (const fl::UiRect* outer = parent->Owner().GetComponent<fl::UiRect>()) {
            EXPECT_TRUE(Within(box, outer->CanvasRect()))
                << "its box leaves its parent " << parent->Owner().Name();
          }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneTextFit,
                         testing::Values(Size{360, 780}, Size{450, 800}, Size{600, 800}, Size{1080, 1920},
                                         Size{1280, 720}, Size{2048, 1536}),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

namespace {

TEST(WideLayoutTest, ScreensWiderThanThreeByFourTakeTheWideLayout) {
  struct Case {
    int width, height;
    bool wide;
  };
  for (const Case& c : {Case{360, 780, false}, Case{450, 800, false}, Case{600, 800, false},
                        Case{601, 800, true}, Case{1080, 1920, false}, Case{1280, 720, true},
                        Case{2048, 1536, true}, Case{900, 600, true}, Case{100, 0, false}}) {
    fl::ScreenInfo screen;
    screen.width = c.width;
    screen.height = c.height;
    EXPECT_EQ(StandardAssets::WideLayout::IsWide(screen), c.wide) << c.width << "x" << c.height;
  }
}

// The game scene's HUD follows the window across the threshold and back: the tap hint stands
// at the left edge on a wide screen and in the middle on a tall one.
TEST(SceneWideLayout, TheHudMovesBesideTheFightWhenTheWindowTurnsWide) {
  fl::test::GameHarness game;
  game.Backend().SetScreenSize(600, 800);
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && PanelManager::manager; }, 600));
  game.RunFrames(5);
  PanelManager::manager->Activate(PanelType::game, true);
  game.RunFrames(1);
  fl::SceneObject* hint = game.CurrentScene().Find("Tap Hint");
  ASSERT_NE(hint, nullptr);
  auto* layout = hint->GetComponent<StandardAssets::WideLayout>();
  ASSERT_NE(layout, nullptr);
  hint->SetActive(true);
  game.RunFrames(1);
  const auto centreX = [&] {
    const fl::Rect r = hint->GetComponent<fl::UiRect>()->ScreenRect();
    return (r.x + r.width * 0.5f) / static_cast<float>(game.Engine().GetScreen().width);
  };
  EXPECT_FALSE(layout->WideApplied());
  EXPECT_NEAR(centreX(), 0.5f, 0.01f);
  for (const Size size : {Size{601, 800}, Size{1280, 720}, Size{600, 800}, Size{2048, 1536}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    game.Backend().SetScreenSize(size.width, size.height);
    game.RunFrames(2);
    const bool wide = StandardAssets::WideLayout::IsWide(game.Engine().GetScreen());
    EXPECT_EQ(layout->WideApplied(), wide);
    if (wide) {
      EXPECT_LT(centreX(), 0.3f) << "beside the fighters, who stand in the middle";
    } else {
      EXPECT_NEAR(centreX(), 0.5f, 0.01f);
    }
  }
}

}  // namespace
