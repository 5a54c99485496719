#pragma once
// The browser backend: a WebGL 2 canvas drawn through the shared GL drawing, touch, mouse and
// keyboard through the page's events, page visibility as focus, the canvas sized to the
// viewport with the device pixel ratio (capped at 2) and the CSS safe-area insets.
#include <memory>
#include <string>

#include "platform/backend/web/WebInput.h"
#include "platform/core/Backend.h"

namespace fl {

class Renderer3D;
class UiRenderer;

class WebBackend : public Backend {
 public:
  // Makes the WebGL 2 context on the page's canvas (the CSS selector); nullptr with a reason
  // when the browser has none.
  static std::unique_ptr<WebBackend> Create(const std::string& canvas, std::string* error);
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;
  ~WebBackend() override;

  double BeginFrame() override;
  void PollInput(InputFrame& frame) override;
  ScreenInfo Screen() const override { return input_.Screen(); }
  bool QuitRequested() const override { return false; }
  void Draw(Engine& engine) override;
  // The browser paces the frames; the pacing is kept for the frame callback to follow.
  void EndFrame(const FramePacing& pacing) override { pacing_ = pacing; }

  const FramePacing& Pacing() const { return pacing_; }
  WebInput& Input() { return input_; }
  bool Focused() const { return input_.Focused(); }

 private:
  WebBackend() = default;
  bool Open(std::string* error);
  void RefreshViewport();

  std::string canvas_;
  int context_ = 0;
  WebInput input_;
  FramePacing pacing_;
  double lastFrame_ = 0.0;
  std::unique_ptr<Renderer3D> renderer_;
  std::unique_ptr<UiRenderer> ui_;
};

}  // namespace fl
