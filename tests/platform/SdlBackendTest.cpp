// The windowed backend under SDL's offscreen driver: frames, screenshots and input. The
// test draws and pushes events through SDL and GL directly, as the backend's own code does.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlHaptics.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Shape.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

// Width and height differ, so a mix-up of the two shows in the size and position checks.
constexpr int kWidth = 180;
constexpr int kHeight = 320;

// Opens the backend on the offscreen driver; the test is skipped when this machine has none.
class SdlBackendTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies may use the backend
  // without a null check.
  void SetUp() override {
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    std::string error;
    LogCapture quiet;
    backend_ = SdlBackend::Create(options, &error);
    if (!backend_) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
  }

  // Drains whatever the driver queued on its own (window shown, focus) into a frame.
  InputFrame Poll() {
    // Starts from a fresh frame each time. Tests that follow a press over several polls keep one
    // frame and clear its edges themselves.
    InputFrame frame;
    backend_->PollInput(frame);
    return frame;
  }

  // Set before SDL starts and kept while it runs; put back afterwards.
  test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<SdlBackend> backend_;
  test::TempFolder folder_;
};

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Four bytes a pixel, rows without padding: in a 180 wide image (90, 160) starts at byte (160 *
  // 180 + 90) * 4 = 115560. Nothing checks the range, so the caller must stay inside the image.
  const unsigned char* At(int x, int y) const {  // y from the top, as the file stores it
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

bool ReadPng(const std::filesystem::path& path, Image* image) {
  int channels = 0;
  // The last argument asks for four channels whatever the file holds, which the size computed
  // below relies on.
  unsigned char* data = stbi_load(path.string().c_str(), &image->width, &image->height, &channels, 4);
  if (!data) return false;
  image->rgba.assign(data, data + static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
  // The buffer belongs to stb and is freed once its bytes are copied.
  stbi_image_free(data);
  return true;
}

void ExpectColor(const unsigned char* px, Color expected) {
  // The tolerance covers rounding: 0.5 * 255 is 127.5 and may be stored as 127 or 128. The
  // expected alpha is ignored, since the window has to come out opaque.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], expected[i] * 255.0f, 1.5f) << "channel " << i;
  EXPECT_EQ(px[3], 255) << "the window shows the frame opaque";
}

TEST_F(SdlBackendTest, ScreenIsTheWholeDrawable) {
  // With no notch or bars to avoid, the safe area must equal the full drawable.
  const ScreenInfo s = backend_->Screen();
  EXPECT_EQ(s.width, kWidth);
  EXPECT_EQ(s.height, kHeight);
  EXPECT_EQ(s.safeArea, (Rect{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)}));
  EXPECT_FALSE(backend_->ContextDescription().empty());
}

TEST_F(SdlBackendTest, ScreenshotHoldsTheClearColourOfTheMainCamera) {
  struct Case {
    const char* name;
    bool camera;
    Color background;  // expected clear colour
  };
  const std::vector<Case> cases = {
      {"camera colour", true, Color(1.0f, 0.5f, 0.0f, 0.3f)},  // alpha below 1 still shows opaque
      {"no camera", false, Color(0.04f, 0.06f, 0.16f, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder_ / (std::string(c.camera ? "camera" : "none") + ".png");
    // The shot is due at frame 3 while the engine runs 5, so it is taken during the run and later
    // frames do not matter. Each case writes its own file, so an old image cannot pass for a new
    // one.
    backend_->SetScreenshot(path, 3);
    Engine engine(*backend_);
    engine.RegisterScene(0, "test", [&](Scene& scene) {
      if (!c.camera) return;
      scene.CreateObject("Main Camera").AddComponent<Camera>().SetBackgroundColor(c.background);
    });
    engine.LoadScene(0);
    LogCapture log;
    engine.Run(5);
    EXPECT_EQ(engine.GetClock().FrameCount(), 5);
    ASSERT_TRUE(backend_->ScreenshotWritten());
    EXPECT_TRUE(log.Contains(path.string()));

    Image image;
    ASSERT_TRUE(ReadPng(path, &image));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    ExpectColor(image.At(kWidth / 2, kHeight / 2), c.background);
    // The corner is checked as well as the centre, so a clear that covers part of the window
    // fails.
    ExpectColor(image.At(0, 0), c.background);
  }
}

TEST_F(SdlBackendTest, DrawPassesRunBeforeTheReadBackAndTheShotIsUpright) {
  // The pass paints the bottom quarter of the drawable red (GL's origin is the bottom left).
  int passes = 0;
  ScreenInfo seen;
  // The backend keeps this function, which refers to locals of the test, so no frame may run after
  // they are gone.
  backend_->AddDrawPass([&](Engine&, const ScreenInfo& screen) {
    ++passes;
    seen = screen;
    // The scissor limits the clear to the lowest 320 / 4 = 80 rows. It is switched off again
    // because it is global GL state and would clip the next frame's clear too.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, screen.width, screen.height / 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  const auto path = folder_ / "shot.png";
  backend_->SetScreenshot(path, 2);
  Engine engine(*backend_);
  engine.RegisterScene(0, "test", [](Scene& scene) {
    scene.CreateObject("Main Camera").AddComponent<Camera>().SetBackgroundColor(Color(0, 0, 1, 1));
  });
  engine.LoadScene(0);
  LogCapture log;
  engine.Run(3);
  // The pass runs on each of the 3 frames, not just on the one that is shot.
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(seen, backend_->Screen());
  ASSERT_TRUE(backend_->ScreenshotWritten());

  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  ASSERT_EQ(image.height, kHeight);
  // The file's first rows are the top of the window.
  ExpectColor(image.At(kWidth / 2, 2), Color(0, 0, 1, 1));
  // Row 317 from the top lies in the red band, which fills rows 240 to 319 of the file. A flipped
  // image would have red at the top.
  ExpectColor(image.At(kWidth / 2, kHeight - 3), Color(1, 0, 0, 1));
}

TEST_F(SdlBackendTest, ScreenshotNotTakenWhenItsFrameIsNotReachedOrCannotBeWritten) {
  {
    const auto path = folder_ / "late.png";
    // Frame 10 is beyond the 3 frames run, so the request stays open and no file may appear.
    backend_->SetScreenshot(path, 10);
    Engine engine(*backend_);
    engine.Run(3);
    EXPECT_FALSE(backend_->ScreenshotWritten());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    // The parent folder is not created, so writing fails. Two frames run but one error is
    // expected, so the failed shot is not tried again on the next frame.
    backend_->SetScreenshot(folder_ / "missing-folder" / "shot.png", 1);
    Engine engine(*backend_);
    LogCapture log;
    engine.Run(2);
    EXPECT_FALSE(backend_->ScreenshotWritten());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("missing-folder"));
  }
}

TEST_F(SdlBackendTest, FirstFrameLastsOneSixtieth) {
  // The first frame has no earlier one to be measured from and gets a nominal length. The second
  // is measured, so its exact value cannot be known here.
  EXPECT_DOUBLE_EQ(backend_->BeginFrame(), 1.0 / 60.0);
  EXPECT_GE(backend_->BeginFrame(), 0.0);
}

// Events pushed as the window system would send them; positions come out in drawable
// pixels with the origin at the bottom left.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  // SDL_Event is a union; zeroing it gives the fields left unset a defined value.
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives touch positions as fractions of the window from 0 to 1, with y growing downwards,
// unlike the pixel positions of the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// SDL marks the key events it repeats for a held key with a non-zero repeat.
SDL_Event KeyDown(SDL_Keycode key, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.repeat = repeat;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// SDL copies the event into its queue, so a local is enough. The call returns 1 when queued, 0
// when filtered out and a negative number on failure.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST_F(SdlBackendTest, LeftMouseButtonIsThePointerWithTheOriginAtTheBottomLeft) {
  // Empties the queue of the driver's own events, so that the next poll sees just what the test
  // pushes.
  Poll();
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, 30, 20));
  InputFrame f = Poll();
  EXPECT_TRUE(f.pointerDown);
  EXPECT_TRUE(f.pointerHeld);
  // 20 from the top of a 320 high window is 300 from the bottom.
  EXPECT_EQ(f.pointerPosition, Vec2(30.0f, kHeight - 20.0f));

  // Other buttons and the mouse events that touches also send change nothing.
  Push(MouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_RIGHT));
  // SDL can send a mouse event along with a touch, under this special id. Counting both would
  // report one tap twice.
  Push(MouseButton(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  // Drops the one-frame flags and keeps the held state, so the next poll continues the same press.
  f.ClearEdges();
  backend_->PollInput(f);
  EXPECT_FALSE(f.pointerUp);
  EXPECT_TRUE(f.pointerHeld);

  Push(MouseButton(SDL_MOUSEBUTTONUP, 40, 300));
  f.ClearEdges();
  backend_->PollInput(f);
  EXPECT_TRUE(f.pointerUp);
  EXPECT_FALSE(f.pointerHeld);
  EXPECT_EQ(f.pointerPosition, Vec2(40.0f, kHeight - 300.0f));
}

TEST_F(SdlBackendTest, FirstFingerIsThePointerAndASecondFingerIsIgnored) {
  Poll();
  Push(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
  Push(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
  InputFrame f = Poll();
  EXPECT_TRUE(f.pointerDown);
  // A quarter from the top is three quarters from the bottom: (45, 240) in pixels.
  EXPECT_EQ(f.pointerPosition, Vec2(0.25f * kWidth, 0.75f * kHeight));

  // Lifting the second finger must not end the press that the first one began.
  Push(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
  f.ClearEdges();
  backend_->PollInput(f);
  EXPECT_FALSE(f.pointerUp);
  EXPECT_TRUE(f.pointerHeld);

  Push(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
  // The move and the release arrive in one poll; both count, so the press ends at the new place,
  // (90, 160).
  Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  f.ClearEdges();
  backend_->PollInput(f);
  EXPECT_TRUE(f.pointerUp);
  EXPECT_FALSE(f.pointerHeld);
  EXPECT_EQ(f.pointerPosition, Vec2(0.5f * kWidth, 0.5f * kHeight));
}

TEST_F(SdlBackendTest, LosingFocusEndsAPressAndIsReported) {
  Poll();
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  // The press goes into a frame that is thrown away. The release expected below therefore rests on
  // what the backend itself remembers, not on the caller's frame.
  Poll();
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  InputFrame f = Poll();
  EXPECT_FALSE(f.focused);
  EXPECT_TRUE(f.pointerUp);
  EXPECT_FALSE(f.pointerHeld);
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(Poll().focused);
}

TEST_F(SdlBackendTest, KeysGoDownOncePerPressAndTextArrives) {
  Poll();
  Push(KeyDown(SDLK_a));
  Push(KeyDown(SDLK_a, 1));  // a held key repeating
  Push(KeyDown(SDLK_KP_ENTER));
  // Digit keys arrive under their own names; the list below also fixes that keys keep the order in
  // which they were pushed.
  Push(KeyDown(SDLK_7));
  Push(KeyDown(SDLK_F12));
  Push(KeyDown(SDLK_CAPSLOCK));  // no game key
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The event holds its text in a fixed array, so the copy is bounded and always terminated. The
  // last two bytes form one UTF-8 character and must arrive unsplit.
  SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof(text.text.text));
  Push(text);
  const InputFrame f = Poll();
  EXPECT_EQ(f.keysDown, (std::vector<Key>{Key::A, Key::Enter, Key::Num7, Key::F12}));
  EXPECT_EQ(f.text, "h\xC3\xA9");
}

TEST_F(SdlBackendTest, QuitEventAsksToStop) {
  Poll();
  EXPECT_FALSE(backend_->QuitRequested());
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
  // The request is seen when events are polled, so pushing the event alone is not enough.
  Poll();
  EXPECT_TRUE(backend_->QuitRequested());
}

TEST(SdlRendererName, RasterisersOnTheCpuAreToldFromGpus) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const std::vector<Case> cases = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},  // LLVM, not a pipe
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SdlBackend::IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// Pixels of the shot that are neither the background (blue) nor the shape (red): a mix of both.
int MixedPixels(const Image& image) {
  int mixed = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = image.At(x, y);
      // Both red and blue must lie well inside the range: an even mix of about 127 each counts,
      // while pure red has no blue and pure blue no red. The margins leave out pixels that are
      // almost one colour.
      if (p[0] > 25 && p[0] < 230 && p[2] > 25 && p[2] < 230) ++mixed;
    }
  return mixed;
}

TEST_F(SdlBackendTest, MultisamplingIsOffOnASoftwareRasteriserUnlessAskedForAndThenSmoothsEdges) {
  // Asking GL for its name needs a current context, which the fixture's backend provides.
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (SdlBackend::IsSoftwareRenderer(renderer)) {
    EXPECT_EQ(backend_->Samples(), 0);
    EXPECT_NE(backend_->ContextDescription().find("software"), std::string::npos);
  } else {
    EXPECT_EQ(backend_->Samples(), 4);
  }

  // A red unlit diamond over blue, with and without a multisampled target.
  int mixed[2] = {0, 0};
  for (const bool multisample : {false, true}) {
    SCOPED_TRACE(multisample ? "multisampled" : "single sample");
    // Closes the old backend before the new one opens. Assigning alone would create the second
    // while the first still exists.
    backend_.reset();
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.multisample = multisample;
    // A software rasteriser gets no multisampling from the first flag alone, so the second one
    // asks for it there too.
    options.multisampleInSoftware = multisample;
    std::string error;
    {
      LogCapture quiet;
      backend_ = SdlBackend::Create(options, &error);
    }
    ASSERT_NE(backend_, nullptr) << error;
    // Leaves the test before the final comparison, which would have no multisampled count to look
    // at.
    if (multisample && backend_->Samples() == 0) GTEST_SKIP() << "this driver has no multisampled target";
    EXPECT_EQ(backend_->Samples(), multisample ? 4 : 0);
    const auto path = folder_ / (multisample ? "msaa.png" : "plain.png");
    backend_->SetScreenshot(path, 2);
    Engine engine(*backend_);
    engine.Pacing().targetFrameRate = 0;
    engine.RegisterScene(0, "test", [](Scene& scene) {
      SceneObject& cam = scene.CreateObject("Main Camera");
      cam.GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
      cam.AddComponent<Camera>().SetBackgroundColor(Color(0, 0, 1, 1));
      SceneObject& box = scene.CreateObject("Diamond");
      // Turned by 45 degrees the edges cross pixels at a slant; edges along the pixel grid could
      // give no blended pixels even with multisampling.
      box.GetTransform().SetEulerAngles({0.0f, 0.0f, 45.0f});
      Shape& shape = box.AddComponent<Shape>();
      shape.primitive = Shape::Primitive::Box;
      shape.size = Vec3(1.5f);
      shape.castsShadow = false;
      shape.material.baseColor = Color(1, 0, 0, 1);
      // Lighting would shade the red, and both the colour check and the count of mixed pixels need
      // it pure.
      shape.material.unlit = true;
    });
    engine.LoadScene(0);
    LogCapture log;
    engine.Run(3);
    ASSERT_TRUE(backend_->ScreenshotWritten());
    Image image;
    ASSERT_TRUE(ReadPng(path, &image));
    // The resolved frame is what the window shows: the diamond in the middle, blue around it.
    ExpectColor(image.At(kWidth / 2, kHeight / 2), Color(1, 0, 0, 1));
    ExpectColor(image.At(2, 2), Color(0, 0, 1, 1));
    // The flag serves as the index: 0 for the plain run, 1 for the multisampled one.
    mixed[multisample] = MixedPixels(image);
  }
  EXPECT_EQ(mixed[0], 0) << "without multisampling each pixel is one or the other";
  EXPECT_GT(mixed[1], 100) << "multisampled edges blend the two colours";
}

TEST(SdlHaptics, HeavierKindsPulseHarderAndUnknownKindsNotAtAll) {
  using S = SdlHaptics;
  EXPECT_LT(S::ShapeOf(4).strength, S::ShapeOf(5).strength);  // light < medium
  EXPECT_LT(S::ShapeOf(5).strength, S::ShapeOf(6).strength);  // medium < heavy
  EXPECT_EQ(S::ShapeOf(6).strength, 1.0f);
  for (int kind = 0; kind < HapticsDevice::kKindCount; ++kind) {
    // Each known kind must be felt, so its length may not be zero; strength is a fraction with 1
    // as the most.
    EXPECT_GT(S::ShapeOf(kind).milliseconds, 0u) << kind;
    EXPECT_LE(S::ShapeOf(kind).strength, 1.0f) << kind;
  }
  // The values just outside the range on either side give a pulse of zero length instead of
  // reading past a table or picking a neighbour.
  for (int kind : {-1, HapticsDevice::kKindCount}) EXPECT_EQ(S::ShapeOf(kind).milliseconds, 0u) << kind;
}

}  // namespace
}  // namespace fl
