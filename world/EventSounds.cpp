#include "world/EventSounds.h"

#include <cmath>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "framework/SA.h"
#include "platform/audio/Audio.h"

using StandardAssets::SA;

EventSounds* EventSounds::scr = nullptr;

std::optional<EventSounds::Event> EventSounds::EventFromName(std::string_view name) {
  for (std::size_t i = 0; i < kEventNames.size(); ++i)
    if (kEventNames[i] == name) return static_cast<Event>(i);
  return std::nullopt;
}

void EventSounds::OnCreate() { scr = this; }

void EventSounds::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void EventSounds::OnStart() {
  scr = this;
  Follow();
}

void EventSounds::OnUpdate() { Follow(); }

void EventSounds::Play(Event event, int step) {
  if (scr) scr->PlayNow(event, step);
}

float EventSounds::PitchOf(Event event, int step) const {
  const Entry& e = entries[static_cast<std::size_t>(event)];
  if (e.pitchSteps.empty()) return 1.0f;
  const std::size_t i = step < 0 ? 0 : std::min(static_cast<std::size_t>(step), e.pitchSteps.size() - 1);
  return std::exp2(e.pitchSteps[i] / 12.0f);
}

void EventSounds::PlayNow(Event event, int step) {
  const Entry& e = entries[static_cast<std::size_t>(event)];
  if (e.clip.Empty()) return;
  fl::AudioMixer::VoiceSettings s;
  s.volume = e.volume;
  s.pitch = PitchOf(event, step);
  s.ducksMusic = e.ducksMusic;
  s.kind = kEventNames[static_cast<std::size_t>(event)].data();
  fl::Audio::Play(e.clip, s, true);
}

const std::string& EventSounds::MusicNow() const {
  if (!levelStarted_) return menuMusic;
  return bossFight_ ? bossMusic : fightMusic;
}

// Announces a boss when it becomes the current enemy of a running level, and keeps the music
// in step with the screen: the menu's, the level's, the boss's. A scene plays one level; once
// it has ended the music stays until the scene goes.
void EventSounds::Follow() {
  levelStarted_ = levelStarted_ || SA::IsGame();
  const EnemyController* enemy = EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
  const bool boss = SA::IsGame() && enemy && enemy->IsBoss() && !enemy->IsDead();
  if (boss && enemy != announcedBoss_) {
    announcedBoss_ = enemy;
    PlayNow(Event::bossEntrance, 0);
  }
  if (SA::IsGame()) bossFight_ = boss;
  if (const std::string& song = MusicNow(); song != requested_ || !started_) {
    requested_ = song;
    started_ = true;
    fl::Audio::PlayMusic(song, crossFade);
  }
}
