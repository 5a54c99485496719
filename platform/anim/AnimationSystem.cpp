/*
 * Holds the enabled animators and ragdoll characters of each engine and advances them in the
 * engine's animation step. Add and Remove find the engine through the component's scene and edit
 * that engine's Registry; Step walks the same lists with the frame time, animators first, then
 * ragdolls. Because handlers run by a step may call Add or Remove, a removal then only blanks its
 * entry, and the lists are compacted afterwards.
 */
#include "platform/anim/AnimationSystem.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/core/Engine.h"

namespace fl {

namespace {

// The active animators and ragdolls of one engine. Removal during a step leaves a hole that
// the end of the step closes, so the step's loops never see a dangling entry.
struct Registry {
  std::vector<Animator*> animators;
  std::vector<RagdollCharacter*> ragdolls;
  bool stepping = false;
  bool holes = false;
};

// A std::map keeps its entries in place when others are added or erased, so the Registry reference
// held by Step stays good while handlers touch other engines.
std::map<const Engine*, Registry>& Registries() {
  static std::map<const Engine*, Registry> registries;
  return registries;
}

Registry& RegistryOf(const Component& c) { return Registries()[&c.GetScene().GetEngine()]; }

template <class T>
void RemoveFrom(Registry& r, std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  // Erasing here would shift later entries down under the running index, and the next one would
  // miss its step.
  if (r.stepping) {
    *it = nullptr;
    r.holes = true;
  } else {
    list.erase(it);
  }
}

template <class T>
void AddTo(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void Forget(const Engine* engine) {
  auto& all = Registries();
  auto it = all.find(engine);
  // Drops an engine's empty entry so the map keeps no key for it; not during a step, because Step
  // still uses the Registry by reference.
  if (it != all.end() && it->second.animators.empty() && it->second.ragdolls.empty() && !it->second.stepping)
    all.erase(it);
}

}  // namespace

void AnimationSystem::Add(Animator& animator) {
  Engine::InstallStep(FrameStep::Animation, &AnimationSystem::Step);
  AddTo(RegistryOf(animator).animators, &animator);
}

void AnimationSystem::Remove(Animator& animator) {
  Registry& r = RegistryOf(animator);
  RemoveFrom(r, r.animators, &animator);
  Forget(&animator.GetScene().GetEngine());
}

void AnimationSystem::Add(RagdollCharacter& ragdoll) {
  Engine::InstallStep(FrameStep::Animation, &AnimationSystem::Step);
  AddTo(RegistryOf(ragdoll).ragdolls, &ragdoll);
}

void AnimationSystem::Remove(RagdollCharacter& ragdoll) {
  Registry& r = RegistryOf(ragdoll);
  RemoveFrom(r, r.ragdolls, &ragdoll);
  Forget(&ragdoll.GetScene().GetEngine());
}

int AnimationSystem::AnimatorCount(const Engine& engine) {
  auto& all = Registries();
  auto it = all.find(&engine);
  if (it == all.end()) return 0;
  return static_cast<int>(std::count_if(it->second.animators.begin(), it->second.animators.end(),
                                        [](Animator* a) { return a != nullptr; }));
}

int AnimationSystem::RagdollCount(const Engine& engine) {
  auto& all = Registries();
  auto it = all.find(&engine);
  if (it == all.end()) return 0;
  return static_cast<int>(std::count_if(it->second.ragdolls.begin(), it->second.ragdolls.end(),
                                        [](RagdollCharacter* r) { return r != nullptr; }));
}

void AnimationSystem::Step(Engine& engine) {
  auto& all = Registries();
  auto it = all.find(&engine);
  if (it == all.end()) return;
  Registry& r = it->second;
  const float dt = engine.GetClock().FrameTime();
  r.stepping = true;
  // Indexes, not iterators: an event handler may switch animators on (appended, stepped next
  // frame) or off (left as holes).
  const size_t animators = r.animators.size();
  for (size_t i = 0; i < animators; ++i)
    if (Animator* a = r.animators[i]) a->Step(dt);
  const size_t ragdolls = r.ragdolls.size();
  for (size_t i = 0; i < ragdolls; ++i)
    if (RagdollCharacter* g = r.ragdolls[i]) g->Step(dt);
  r.stepping = false;
  if (r.holes) {
    std::erase(r.animators, nullptr);
    std::erase(r.ragdolls, nullptr);
    r.holes = false;
  }
  // Covers the case where the last entry was removed during the step, when Remove's own call to
  // Forget had to leave the Registry alone.
  Forget(&engine);
}

}  // namespace fl
