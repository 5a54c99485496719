// The browser backend's parts that need no browser: input and screen, the status line and the
// bookkeeping of the copies of saves into the page's database.
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/backend/web/WebInput.h"
#include "platform/backend/web/WebStatus.h"
#include "platform/backend/web/WebStorage.h"
#include "platform/content/Storage.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

using Source = WebInput::Source;

// A 360x640 CSS page at twice the pixels, as on a phone.
WebInput PhoneInput() {
  // Gives a 720 x 1280 pixel screen. Events go in as CSS pixels from the top left and come out as
  // screen pixels from the bottom left.
  WebInput input;
  WebViewport viewport;
  viewport.cssWidth = 360;
  viewport.cssHeight = 640;
  viewport.devicePixelRatio = 2;
  input.SetViewport(viewport);
  return input;
}

// Stands for one frame. Filling hands over the presses, releases and keys gathered so far and
// clears them, while a held pointer stays held, so two calls in a row give different answers.
InputFrame Next(WebInput& input) {
  InputFrame frame;
  input.Fill(frame);
  return frame;
}

TEST(WebScreen, PixelsAreCssTimesTheRatioCappedAtTwo) {
  struct Case {
    double ratio;
    int width, height;
  };
  // A ratio of 3 is treated as 2, giving 720 x 1280 and not 1080 x 1920; a fractional 1.5 is used
  // as it is.
  for (const Case& c :
       {Case{1.0, 360, 640}, Case{2.0, 720, 1280}, Case{3.0, 720, 1280}, Case{1.5, 540, 960}}) {
    WebViewport viewport;
    viewport.cssWidth = 360;
    viewport.cssHeight = 640;
    viewport.devicePixelRatio = c.ratio;
    const ScreenInfo screen = WebScreenFor(viewport);
    EXPECT_EQ(screen.width, c.width) << "ratio " << c.ratio;
    EXPECT_EQ(screen.height, c.height) << "ratio " << c.ratio;
  }
}

TEST(WebScreen, SafeAreaLeavesTheInsetsOutWithItsOriginBottomLeft) {
  WebViewport viewport;
  viewport.cssWidth = 390;
  viewport.cssHeight = 844;
  viewport.devicePixelRatio = 2;
  viewport.insetTop = 47;     // a notch
  viewport.insetBottom = 34;  // the home indicator
  viewport.insetLeft = 0;
  viewport.insetRight = 5;
  const ScreenInfo screen = WebScreenFor(viewport);
  EXPECT_FLOAT_EQ(screen.safeArea.x, 0.0f);
  // Insets are in CSS pixels and scale with the page: 34 below becomes 68, 47 above becomes 94 and
  // 5 on the right becomes 10. As y counts from the bottom, the bottom inset is the one that sets
  // the origin.
  EXPECT_FLOAT_EQ(screen.safeArea.y, 68.0f);
  EXPECT_FLOAT_EQ(screen.safeArea.width, 780.0f - 10.0f);
  EXPECT_FLOAT_EQ(screen.safeArea.height, 1688.0f - 94.0f - 68.0f);
}

TEST(WebTouch, TheFirstFingerIsThePointerInPixelsFromTheBottom) {
  WebInput input = PhoneInput();
  // The arguments after the source are the finger's id, the button and the position. The point
  // (90, 160) doubles to (180, 320) and flips to y = 1280 - 320 = 960.
  input.PointerDown(Source::Touch, 7, 0, 90, 160);
  InputFrame frame = Next(input);
  EXPECT_TRUE(frame.pointerDown);
  EXPECT_TRUE(frame.pointerHeld);
  EXPECT_FLOAT_EQ(frame.pointerPosition.x, 180.0f);
  EXPECT_FLOAT_EQ(frame.pointerPosition.y, 1280.0f - 320.0f);

  // A second finger neither presses nor moves the pointer; its lift ends nothing.
  input.PointerDown(Source::Touch, 8, 0, 300, 600);
  input.PointerMove(Source::Touch, 8, 310, 610);
  input.PointerUp(Source::Touch, 8, 0, 310, 610);
  frame = Next(input);
  EXPECT_FALSE(frame.pointerDown);
  EXPECT_FALSE(frame.pointerUp);
  EXPECT_TRUE(frame.pointerHeld);
  EXPECT_FLOAT_EQ(frame.pointerPosition.x, 180.0f);

  input.PointerMove(Source::Touch, 7, 100, 160);
  // The lift brings its own position, which replaces that of the move: y becomes 1280 - 2 x 170 =
  // 940.
  input.PointerUp(Source::Touch, 7, 0, 100, 170);
  frame = Next(input);
  EXPECT_TRUE(frame.pointerUp);
  EXPECT_FALSE(frame.pointerHeld);
  EXPECT_FLOAT_EQ(frame.pointerPosition.x, 200.0f);
  EXPECT_FLOAT_EQ(frame.pointerPosition.y, 1280.0f - 340.0f);
}

TEST(WebTouch, AQuickTapStillGoesDownAndUpInOneFrame) {
  WebInput input = PhoneInput();
  // Both events come before a frame is filled. If just the latest state were kept, the tap would
  // be lost; instead both edges are reported with nothing held.
  input.PointerDown(Source::Touch, 1, 0, 10, 10);
  input.PointerUp(Source::Touch, 1, 0, 10, 10);
  const InputFrame frame = Next(input);
  EXPECT_TRUE(frame.pointerDown);
  EXPECT_TRUE(frame.pointerUp);
  EXPECT_FALSE(frame.pointerHeld);
  // The edges go with the frame.
  const InputFrame after = Next(input);
  EXPECT_FALSE(after.pointerDown);
  EXPECT_FALSE(after.pointerUp);
}

TEST(WebTouch, ACancelledTouchEndsThePress) {
  WebInput input = PhoneInput();
  input.PointerDown(Source::Touch, 3, 0, 50, 50);
  // Takes the press out of the way, so that the next frame shows what the cancel alone does.
  Next(input);
  input.PointerCancel(Source::Touch, 3);
  const InputFrame frame = Next(input);
  EXPECT_TRUE(frame.pointerUp);
  EXPECT_FALSE(frame.pointerHeld);
}

TEST(WebMouse, OnlyTheLeftButtonPressesAndAFingerCannotTakeOver) {
  WebInput input = PhoneInput();
  // Button 2 is the right button in browser events, button 0 the left.
  input.PointerDown(Source::Mouse, 0, 2, 10, 10);
  EXPECT_FALSE(Next(input).pointerDown);
  input.PointerDown(Source::Mouse, 0, 0, 10, 10);
  // The mouse already holds the pointer, so the finger is ignored: x stays at 2 x 10 = 20 and does
  // not jump to 400.
  input.PointerDown(Source::Touch, 1, 0, 200, 200);
  InputFrame frame = Next(input);
  EXPECT_TRUE(frame.pointerDown);
  EXPECT_FLOAT_EQ(frame.pointerPosition.x, 20.0f);
  // Lifting a finger that never owned the pointer must not release the mouse's press.
  input.PointerUp(Source::Touch, 1, 0, 200, 200);
  EXPECT_TRUE(Next(input).pointerHeld);
  input.PointerUp(Source::Mouse, 0, 0, 12, 10);
  frame = Next(input);
  EXPECT_TRUE(frame.pointerUp);
  EXPECT_FLOAT_EQ(frame.pointerPosition.x, 24.0f);
}

TEST(WebVisibility, AHiddenPageIsUnfocusedAndEndsThePress) {
  WebInput input = PhoneInput();
  input.PointerDown(Source::Touch, 1, 0, 10, 10);
  EXPECT_TRUE(Next(input).focused);
  // No lift follows in this test, so hiding the page has to produce the release itself; otherwise
  // the press would stay held.
  input.SetVisible(false);
  InputFrame frame = Next(input);
  EXPECT_FALSE(frame.focused);
  EXPECT_TRUE(frame.pointerUp);
  EXPECT_FALSE(frame.pointerHeld);
  // Shown but without focus is still not focused; both back, focused.
  input.SetVisible(true);
  // Focus needs both flags, so each is switched off once while the other is on.
  input.SetFocused(false);
  EXPECT_FALSE(Next(input).focused);
  input.SetFocused(true);
  EXPECT_TRUE(Next(input).focused);
}

TEST(WebKeys, DomCodesMapToTheGameKeysAndRepeatsDoNotCount) {
  struct Case {
    const char* code;
    Key key;
  };
  // Names must match exactly: "Keya" has the wrong case and "KeyAB" is too long, so both are
  // unknown, as is a key without a mapping such as "ShiftLeft".
  for (const Case& c :
       {Case{"KeyA", Key::A}, Case{"KeyI", Key::I}, Case{"KeyZ", Key::Z}, Case{"Digit0", Key::Num0},
        Case{"Numpad9", Key::Num9}, Case{"Space", Key::Space}, Case{"Enter", Key::Enter},
        Case{"ArrowLeft", Key::Left}, Case{"F12", Key::F12}, Case{"Keya", Key::Unknown},
        Case{"KeyAB", Key::Unknown}, Case{"ShiftLeft", Key::Unknown}, Case{"", Key::Unknown}})
    EXPECT_EQ(KeyFromDomCode(c.code), c.key) << c.code;

  WebInput input = PhoneInput();
  // One entry is expected from these three calls: the second is flagged as a repeat and the third
  // maps to no key.
  input.KeyDown("Space", false);
  input.KeyDown("Space", true);
  input.KeyDown("ShiftLeft", false);
  EXPECT_EQ(Next(input).keysDown, std::vector<Key>{Key::Space});
  EXPECT_TRUE(Next(input).keysDown.empty());
}

TEST(WebStatusLine, IsOneJsonObjectWithTheFields) {
  WebStatus status;
  status.frames = 7200;
  status.levelsEnded = 4;
  status.levelsWon = 3;
  status.savedLevel = 3;
  status.money = 12.5;
  status.focused = false;
  const nlohmann::json j = nlohmann::json::parse(status.ToJson());
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["frames"], 7200);
  EXPECT_EQ(j["levelsEnded"], 4);
  EXPECT_EQ(j["levelsWon"], 3);
  EXPECT_EQ(j["savedLevel"], 3);
  EXPECT_DOUBLE_EQ(j["money"].get<double>(), 12.5);
  EXPECT_EQ(j["focused"], false);
  // This field was not set above, so its default is written out too and not left off.
  EXPECT_EQ(j["done"], false);
  // The text must stay on one line, so that a reader taking it line by line gets the whole object.
  EXPECT_EQ(status.ToJson().find('\n'), std::string::npos);
}

// A database copy that finishes only when the test says so.
class WebStorageTest : public testing::Test {
 protected:
  // The storage is one shared instance, so counts from an earlier test are cleared first. The
  // start callback only counts; a test ends a copy itself by calling Finished.
  void SetUp() override {
    storage.Reset();
    storage.SetStartCopy([this] { ++copiesStarted; });
  }
  // The hook, the faults and the data folder are static settings that would otherwise leak into
  // later tests, with the folder already gone.
  void TearDown() override {
    Storage::SetFlushHook(nullptr);
    Storage::SetFaults(nullptr);
    Storage::SetDataFolder({});
    storage.Reset();
  }
  WebStorage& storage = WebStorage::Instance();
  int copiesStarted = 0;
};

TEST_F(WebStorageTest, ASaveIsKeptOnlyOnceACopyBegunAfterItFinished) {
  // Each request returns a rising number, and Kept gives the highest one a finished copy covers, 0
  // at the start.
  const auto first = storage.Request();
  EXPECT_EQ(copiesStarted, 1);
  EXPECT_EQ(storage.Kept(), 0u);
  // Two more saves while the copy runs wait for one more copy.
  const auto second = storage.Request();
  const auto third = storage.Request();
  EXPECT_EQ(copiesStarted, 1);
  // The running copy may have missed the two later saves, so it vouches for the first alone. Its
  // end starts one copy that covers both others, which is why the count goes to 2 and not 3.
  storage.Finished(true);
  EXPECT_EQ(storage.Kept(), first);
  EXPECT_LT(storage.Kept(), second);
  EXPECT_EQ(copiesStarted, 2);
  storage.Finished(true);
  EXPECT_EQ(storage.Kept(), third);
  EXPECT_EQ(copiesStarted, 2);
  EXPECT_FALSE(storage.Busy());
}

TEST_F(WebStorageTest, AFailedCopyKeepsNothingAndTheNextSaveCopiesAgain) {
  const auto first = storage.Request();
  // A failure is counted but not retried by itself; the next request starts copy two. Its success
  // covers the first save as well, because the second number is higher.
  storage.Finished(false);
  EXPECT_EQ(storage.Kept(), 0u);
  EXPECT_EQ(storage.Failures(), 1);
  const auto second = storage.Request();
  EXPECT_EQ(copiesStarted, 2);
  storage.Finished(true);
  EXPECT_EQ(storage.Kept(), second);
  EXPECT_GT(second, first);
}

// Returns an error code for the rename step and 0, meaning no fault, for the other steps.
struct FailRename : StorageFaults {
  int Inject(StorageStep step) override { return step == StorageStep::Rename ? EIO : 0; }
};

TEST_F(WebStorageTest, EveryReplaceInTheDataFolderAsksForACopyAndAFailedOneDoesNot) {
  test::TempFolder folder;
  Storage::SetDataFolder(folder.Path());
  Storage::SetFlushHook(&WebStorage::FlushHook);
  ASSERT_TRUE(Storage::AtomicReplace(folder / "save.data", std::string_view("one")));
  EXPECT_EQ(copiesStarted, 1);
  // Ends the copy so that the storage is idle. While it was busy, a request made by mistake
  // further down would merely queue, and the count of started copies would not show it.
  storage.Finished(true);
  EXPECT_EQ(storage.Kept(), 1u);

  FailRename faults;
  // Storage is given a pointer to a local object, so it is taken back right after the one call
  // that needs it.
  Storage::SetFaults(&faults);
  // The rename fails, so the new content never takes its place and no copy is asked for.
  EXPECT_FALSE(Storage::AtomicReplace(folder / "save.data", std::string_view("two")));
  Storage::SetFaults(nullptr);
  EXPECT_EQ(copiesStarted, 1);

  // Files outside the data folder are not the page's to copy.
  test::TempFolder other;
  // The hook is still installed and the replace succeeds, so the unchanged count comes from the
  // folder alone.
  ASSERT_TRUE(Storage::AtomicReplace(other / "x", std::string_view("x")));
  EXPECT_EQ(copiesStarted, 1);
}

// The error pointer may be null when a caller does not want the message.
bool RefusingHook(const std::filesystem::path&, std::string* error) {
  if (error) *error = "the database refused";
  return false;
}

TEST_F(WebStorageTest, AHookThatCannotFlushFailsTheReplace) {
  test::TempFolder folder;
  // No data folder is set in this test, and the hook still runs.
  Storage::SetFlushHook(&RefusingHook);
  std::string error;
  // The hook's refusal makes the whole replace report failure, and its message reaches the caller
  // unchanged.
  EXPECT_FALSE(Storage::AtomicReplace(folder / "save.data", std::string_view("x"), &error));
  EXPECT_EQ(error, "the database refused");
}

}  // namespace
}  // namespace fl
