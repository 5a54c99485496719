/*
 * Stops and restarts the game clock for a set of holders kept as bits in g_holders. Hold saves the
 * time scale when the set was empty, and Release restores it once the last bit is gone.
 */
#include "framework/GamePause.h"

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace StandardAssets {
namespace {

unsigned g_holders = 0;
float g_savedTimeScale = 1.0f;

unsigned Bit(GamePause::Holder holder) { return static_cast<unsigned>(holder); }

void SetIdle(bool idle) {
  if (!fl::Engine::HasCurrent()) return;
  fl::Engine& engine = fl::Engine::Current();
  engine.Pacing().idle = idle;
  engine.RequestRedraw();
}

}  // namespace

void GamePause::Hold(Holder holder) {
  if (g_holders & Bit(holder)) return;
  // A second holder must not save the scale, which is already 0 by then.
  if (g_holders == 0 && fl::Engine::HasCurrent()) {
    fl::Clock& clock = fl::Clock::Current();
    g_savedTimeScale = clock.TimeScale();
    clock.SetTimeScale(0.0f);
  }
  g_holders |= Bit(holder);
  SetIdle(true);
}

void GamePause::Release(Holder holder) {
  if (!(g_holders & Bit(holder))) return;
  g_holders &= ~Bit(holder);
  // With panel and focus held the bits are 3; releasing focus leaves 1, so the clock stays
  // stopped.
  if (g_holders != 0) return;
  if (fl::Engine::HasCurrent()) fl::Clock::Current().SetTimeScale(g_savedTimeScale);
  SetIdle(false);
}

bool GamePause::IsPaused() { return g_holders != 0; }

bool GamePause::IsHeldBy(Holder holder) { return (g_holders & Bit(holder)) != 0; }

void GamePause::Reset() {
  g_holders = 0;
  g_savedTimeScale = 1.0f;
}

}  // namespace StandardAssets
