#pragma once
// The windowed backend: an SDL window with a GL context, mouse, touch and keyboard input,
// frame pacing and screenshots.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Backend.h"

struct SDL_Window;
union SDL_Event;

namespace fl {

class Renderer3D;

// How the window is opened.
struct SdlOptions {
  int width = 450;  // window size in screen units (9:16 by default)
  int height = 800;
  std::string title = "Fistline";
  // 4x multisampling, drawn into an off-screen target and resolved into the window each frame.
  // On a software rasteriser it would cost as much again per frame, so there it is off unless
  // `multisampleInSoftware` asks for it anyway.
  bool multisample = true;
  bool multisampleInSoftware = false;
};

class SdlBackend : public Backend {
 public:
  // A drawing step run every frame after the clear and before the frame is shown; the 3D
  // renderer and the interface drawing plug in here, in the order they were added.
  using DrawPass = std::function<void(Engine& engine, const ScreenInfo& screen)>;

  // Opens the window and its GL context; nullptr with a reason when there is no video
  // device or no usable context.
  static std::unique_ptr<SdlBackend> Create(const SdlOptions& options, std::string* error);
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override;

  double BeginFrame() override;
  void PollInput(InputFrame& frame) override;
  ScreenInfo Screen() const override { return screen_; }
  bool QuitRequested() const override { return quit_; }
  void Draw(Engine& engine) override;
  void EndFrame(const FramePacing& pacing) override;

  void AddDrawPass(DrawPass pass) { passes_.push_back(std::move(pass)); }

  // Tells the player something in a message box of its own, without a window; false when
  // no box could be shown (no display).
  static bool ShowMessage(const std::string& title, const std::string& text);
  // Writes the composed frame `frame` (1-based frame count of the engine clock) to a PNG.
  void SetScreenshot(std::filesystem::path path, std::int64_t frame);
  // The requested screenshot was written (false before its frame, or when writing failed).
  bool ScreenshotWritten() const { return screenshotWritten_; }

  // What the context is, e.g. "OpenGL 3.3 core, 4x multisampling".
  const std::string& ContextDescription() const { return contextDescription_; }
  // Samples per pixel of the frame's drawing target (0: drawn straight into the window).
  int Samples() const { return samples_; }
  // Whether a GL renderer string names a rasteriser that runs on the CPU.
  static bool IsSoftwareRenderer(std::string_view renderer);
  bool IsGles() const { return gles_; }
  // The 3D scene pass (the first draw pass); nullptr when its shaders could not be built.
  Renderer3D* Scene3D() const { return renderer_.get(); }
  void RequestQuit() { quit_ = true; }

 private:
  SdlBackend() = default;
  bool Open(const SdlOptions& options, std::string* error);
  void HandleEvent(const SDL_Event& event, InputFrame& frame);
  void PointerDown(Vec2 position, InputFrame& frame);
  void PointerUp(Vec2 position, InputFrame& frame);
  void RefreshScreen();
  // Window coordinates (top-left origin, screen units) to drawable pixels (bottom-left, y up).
  Vec2 FromWindow(float x, float y) const;
  bool WriteScreenshot();
  void ApplySwapInterval(bool verticalSync);
  // Binds the multisampled target at the drawable's size, making it on first use or after a
  // resize; false (and multisampling off from then on) when the driver cannot make it.
  bool BindSceneTarget();
  void ReleaseSceneTarget();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoStarted_ = false;
  bool gles_ = false;
  std::string contextDescription_;
  int samples_ = 0;
  unsigned sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneWidth_ = 0, sceneHeight_ = 0;
  ScreenInfo screen_;
  bool quit_ = false;

  // The primary pointer: the left mouse button or the first finger that touched.
  enum class PointerSource { None, Mouse, Finger };
  PointerSource pointerSource_ = PointerSource::None;
  std::int64_t pointerFinger_ = 0;
  bool held_ = false;
  Vec2 position_{0.0f};
  bool focused_ = true;
  // The window is minimised or hidden: nothing is drawn, and the game hears of it as lost focus.
  bool hidden_ = false;

  std::uint64_t frameStart_ = 0;  // performance counter at the current BeginFrame
  bool swapIntervalApplied_ = false;
  bool verticalSyncOn_ = false;
  bool verticalSyncFailed_ = false;

  std::unique_ptr<Renderer3D> renderer_;
  std::vector<DrawPass> passes_;

  std::filesystem::path screenshotPath_;
  std::int64_t screenshotFrame_ = 0;
  bool screenshotWritten_ = false;
};

}  // namespace fl
