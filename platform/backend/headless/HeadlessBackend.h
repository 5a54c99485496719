#pragma once
// Backend without window or devices: fixed frame time and scripted input.
#include <deque>
#include <string>

#include "platform/core/Backend.h"

namespace fl {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(double frameTime = 1.0 / 60.0) : frameTime_(frameTime) {}

  // Every frame lasts this many real seconds.
  void SetFrameTime(double seconds) { frameTime_ = seconds; }
  double FrameTimeSetting() const { return frameTime_; }
  void SetScreen(const ScreenInfo& screen) { screen_ = screen; }
  void SetScreenSize(int width, int height);

  // Scripted input, delivered at the next frame.
  void PressPointer(Vec2 position);    // goes down and stays down
  void ReleasePointer(Vec2 position);  // goes up
  void Tap(Vec2 position);             // down at the next frame, up at the one after
  void MovePointer(Vec2 position);
  void PressKey(Key key);
  void TypeText(std::string text);
  void SetFocused(bool focused) { focused_ = focused; }
  void RequestQuit() { quit_ = true; }

  double BeginFrame() override { return frameTime_; }
  void PollInput(InputFrame& frame) override;
  ScreenInfo Screen() const override { return screen_; }
  bool QuitRequested() const override { return quit_; }
  void Draw(Engine&) override {}
  void EndFrame(const FramePacing&) override {}

 private:
  struct Event {
    enum class Kind { Down, Up, Move, Key, Text } kind;
    Vec2 position{0.0f};
    Key key = Key::Unknown;
    std::string text;
    int frameDelay = 0;  // frames to wait before it applies
  };
  double frameTime_;
  ScreenInfo screen_;
  std::deque<Event> events_;
  bool held_ = false;
  Vec2 position_{0.0f};
  bool focused_ = true;
  bool quit_ = false;
};

}  // namespace fl
