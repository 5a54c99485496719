#pragma once
// The page's status line: one JSON object that the page shows in <pre id="status"> and
// that the browser test reads.
#include <cstdint>
#include <string>

namespace fl {

struct WebStatus {
  std::int64_t frames = 0;  // frames run since the page started the game
  int levelsEnded = 0;      // levels the autoplay saw end in this page
  int levelsWon = 0;
  int savedLevel = 0;    // levels won in the save record the page's database holds
  double money = 0.0;    // the money of the record in memory
  bool focused = true;   // the page is shown and focused (else the game pauses)
  bool playing = false;  // a level is running
  bool done = false;     // the run reached its time limit and stopped
  // Milliseconds from the page's navigation to the first frame of the game scene, when the
  // player can first play; 0 before it.
  double interactiveMs = 0.0;
  double fps = 0.0;      // frames run in the last second of real time
  double frameMs = 0.0;  // mean milliseconds the page's thread spent on each of those frames

  std::string ToJson() const;
};

}  // namespace fl
