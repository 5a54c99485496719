#pragma once
// The interface and event sounds beside the fight's SoundManager, on the same mixer: a button
// press, each coin's arrival, an upgrade bought, a boost starting and ending, the win and lose
// stingers, the boss's entrance and the hit the player's fighter takes. Each event's clip and
// volume come from content. It also picks the music for what is on screen.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

class EnemyController;

class EventSounds : public fl::Component {
 public:
  enum class Event { button, coin, upgrade, boostStart, boostEnd, win, lose, bossEntrance, hitTaken };
  static constexpr std::array<std::string_view, 9> kEventNames{
      "button", "coin", "upgrade", "boostStart", "boostEnd", "win", "lose", "bossEntrance", "hitTaken"};
  static std::optional<Event> EventFromName(std::string_view name);

  // One event's sound.
  struct Entry {
    fl::AudioClip clip;
    float volume = 1.0f;
    // Semitones by the event's step (for a coin, its place among the coins of one reward);
    // steps past the list take its last value. Empty: the clip's own pitch.
    std::vector<float> pitchSteps;
    // The music makes way while it sounds (the stingers).
    bool ducksMusic = false;
  };
  std::array<Entry, kEventNames.size()> entries;

  // The songs for the menu, a level, and a level while a boss fights, and the cross-fade
  // from one to another in seconds.
  std::string menuMusic = "menu";
  std::string fightMusic = "fight";
  std::string bossMusic = "boss";
  float crossFade = 1.5f;

  // Plays the event's sound; `step` picks its pitch. Nothing without an event layer in the
  // scene or a clip for the event.
  static void Play(Event event, int step = 0);
  // The event layer of the current scene, or nullptr.
  static EventSounds* Current() { return scr; }

  // The pitch factor of the event at that step.
  float PitchOf(Event event, int step) const;
  // The song that fits what is on screen now.
  const std::string& MusicNow() const;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static EventSounds* scr;

  void PlayNow(Event event, int step);
  void Follow();

  const EnemyController* announcedBoss_ = nullptr;
  bool levelStarted_ = false;
  bool bossFight_ = false;
  bool started_ = false;
  std::string requested_;
};
