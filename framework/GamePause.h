#pragma once
// Holds the game still: while any holder (the pause panel, a lost focus) keeps it, the game
// clock stands at time scale 0 and the frame is drawn only when something changes. Real-time
// work (fades, coin flights, the analytics level timer, button animations) keeps running.
namespace StandardAssets {

class GamePause {
 public:
  enum class Holder { panel = 1, focus = 2 };

  // Adds a holder; the first one stops the clock, keeping its time scale for the resume.
  static void Hold(Holder holder);
  // Removes a holder; the last one gives the clock its time scale back.
  static void Release(Holder holder);
  static bool IsPaused();
  static bool IsHeldBy(Holder holder);
  // Drops every holder without touching the clock (a new run or a new engine).
  static void Reset();
};

}  // namespace StandardAssets
