/*
 * Runs the frame loop, switches scenes and drives the life of objects and components. Changes to
 * active or enabled flags lead to RefreshComponent, which compares what a component should be with
 * what it has been told and calls the hooks that close the gap. It feeds updateList_ and
 * startQueue_, which RunStarts, RunUpdates and RunPostUpdates work through each frame. Destruction
 * is only queued and is carried out by RunRemovals near the end of the frame, so pointers stay
 * valid while hooks run. Hooks may re-enter nearly everything here, which is why flags are set
 * before hooks are called and queues are swapped out before they are walked.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace fl {

namespace {
// The most recently constructed engine; each engine remembers the one before it.
Engine* g_current = nullptr;

// Parent first, then children in order.
template <class F>
void ForSubtree(SceneObject& o, F&& f) {
  f(o);
  const auto children = o.GetTransform().Children();
  for (Transform* c : children) ForSubtree(c->Owner(), f);
}
}  // namespace

// ---------------------------------------------------------------- Engine

Engine::Engine(Backend& backend) : backend_(backend) {
  // Engines nest: the destructor puts this one back, so they must be destroyed in reverse order of
  // construction.
  previous_ = g_current;
  g_current = this;
  // An empty scene stands in until the first load, so scene_ can be used from the start. Both
  // built-in scenes have negative indices and are live at once.
  scene_ = std::make_unique<Scene>(*this, -1, "empty");
  scene_->live_ = true;
  persistent_ = std::make_unique<Scene>(*this, -2, "persistent");
  persistent_->live_ = true;
  screen_ = backend_.Screen();
}

// Hooks still run during the unloads, so g_current is put back only at the end. The background
// scene was never live and none of its hooks ran, so it is simply dropped. The persistent scene
// goes last, which lets hooks of the current scene still reach its objects.
Engine::~Engine() {
  if (scene_) UnloadScene(*scene_);
  if (backgroundScene_) backgroundScene_.reset();
  if (persistent_) UnloadScene(*persistent_);
  scene_.reset();
  persistent_.reset();
  g_current = previous_;
}

// There must be an engine: this does not check for null, which is what HasCurrent is for.
Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }
Clock& Clock::Current() { return g_current->GetClock(); }

namespace {
// One table for the whole process, shared by every engine. A step with nothing installed is
// skipped.
FrameStepRun g_steps[static_cast<int>(FrameStep::Count)] = {};
}  // namespace

void Engine::InstallStep(FrameStep step, FrameStepRun run) { g_steps[static_cast<int>(step)] = run; }

void Engine::RunStep(FrameStep step) {
  if (FrameStepRun run = g_steps[static_cast<int>(step)]) run(*this);
}

// The order of the steps is a contract with components: starts come before updates, and removals
// come after the last hook that may still use a dying object.
void Engine::RunFrame() {
  // 1. Advance the clock.
  clock_.Advance(backend_.BeginFrame());
  // 2. Take this frame's input.
  input_.ClearEdges();
  // Last frame's values, kept to tell after polling whether anything visible may have changed.
  const bool wasFocused = input_.focused;
  const Vec2 pointerWas = input_.pointerPosition;
  const ScreenInfo screenWas = screen_;
  backend_.PollInput(input_);
  screen_ = backend_.Screen();
  // Counted down before the check below, so a request made in this frame is not shortened by this
  // frame.
  if (redrawFrames_ > 0) --redrawFrames_;
  if (input_.pointerDown || input_.pointerUp || !input_.keysDown.empty() || !input_.text.empty() ||
      input_.focused != wasFocused || input_.pointerPosition != pointerWas || !(screen_ == screenWas))
    RequestRedraw();
  // 3. Switch scene if a load completed.
  SwitchSceneIfReady();
  // 4. Start newly enabled components.
  RunStarts();
  // 5. Updates: pointer events to the interface first, then every active component.
  RunStep(FrameStep::Pointer);
  RunUpdates();
  // 6. Delayed calls and routines that are due.
  scheduler_.RunDue(clock_);
  // 7. Animation (clip events fire here), particles and physics, then post-updates, which see
  // the simulated pose.
  RunStep(FrameStep::Animation);
  RunStep(FrameStep::Particles);
  RunStep(FrameStep::Physics);
  RunPostUpdates();
  // 8. Deferred removals.
  RunRemovals();
  // 9. Draw, then wait for the next frame.
  backend_.Draw(*this);
  // Decided after the hooks and the drawing, so their redraw requests count.
  pacing_.waitForInput = !DrawWanted();
  backend_.EndFrame(pacing_);
}

// Zero or a negative maxFrames means no limit. Quitting is checked between frames, so a frame that
// has begun is finished.
void Engine::Run(long long maxFrames) {
  long long frames = 0;
  while (!quit_ && !backend_.QuitRequested() && (maxFrames <= 0 || frames < maxFrames)) {
    RunFrame();
    ++frames;
  }
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its earlier entry.
  sceneBuilders_[buildIndex] = SceneEntry{std::move(name), std::move(builder)};
}

// Only notes the index; the switch happens in SwitchSceneIfReady, so the current scene stays valid
// for the rest of this frame. A second call before then replaces the first.
bool Engine::LoadScene(int buildIndex) {
  if (!HasScene(buildIndex)) {
    Log::Error("Engine: no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  pendingLoad_ = buildIndex;
  return true;
}

// The returned handle is shared with the caller, who reads the progress from it. Building starts
// at the next scene switch step, not here.
std::shared_ptr<SceneLoad> Engine::LoadSceneInBackground(int buildIndex) {
  if (!HasScene(buildIndex)) {
    Log::Error("Engine: no scene with build index " + std::to_string(buildIndex));
    return nullptr;
  }
  if (backgroundLoad_) {
    Log::Warning("Engine: a background load is already running; it is replaced");
    backgroundScene_.reset();
  }
  backgroundLoad_ = std::make_shared<SceneLoad>();
  backgroundLoad_->buildIndex_ = buildIndex;
  return backgroundLoad_;
}

// The scene is not live while its builder runs, so no component hook fires until MakeLive. The
// index must be registered, as `at` throws otherwise.
std::unique_ptr<Scene> Engine::BuildScene(int buildIndex) {
  const SceneEntry& entry = sceneBuilders_.at(buildIndex);
  auto scene = std::make_unique<Scene>(*this, buildIndex, entry.name);
  buildingScene_ = scene.get();
  entry.builder(*scene);
  buildingScene_ = nullptr;
  return scene;
}

// A direct load wins over a background load and cancels it. A background load takes at least two
// frames: one to build, a later one to activate once that is allowed.
void Engine::SwitchSceneIfReady() {
  if (pendingLoad_ >= 0) {
    const int index = pendingLoad_;
    // Cleared first, so a LoadScene call from the builder or from a hook below is kept for the
    // next frame.
    pendingLoad_ = -1;
    if (backgroundLoad_) {
      backgroundLoad_.reset();
      backgroundScene_.reset();
    }
    // The next scene is built before the old one is unloaded, so both exist for a moment.
    auto next = BuildScene(index);
    UnloadScene(*scene_);
    scene_ = std::move(next);
    MakeLive(*scene_);
    return;
  }
  if (!backgroundLoad_) return;
  // The whole scene is built within this one frame; progress then stays at 0.9 until activation.
  if (!backgroundLoad_->built_) {
    backgroundScene_ = BuildScene(backgroundLoad_->buildIndex_);
    backgroundLoad_->built_ = true;
    backgroundLoad_->progress_ = 0.9f;
    return;
  }
  if (!backgroundLoad_->allowActivation_) return;
  UnloadScene(*scene_);
  scene_ = std::move(backgroundScene_);
  // The handle is completed before the engine drops its share, so a caller still holding it sees
  // the load as done, as do the new scene's hooks.
  backgroundLoad_->progress_ = 1.0f;
  backgroundLoad_->done_ = true;
  backgroundLoad_.reset();
  MakeLive(*scene_);
}

void Engine::MakeLive(Scene& s) {
  s.live_ = true;
  // The pointers are copied first because hooks may create objects, which would grow objects_
  // under the loop. Objects created that way are refreshed as their components are attached.
  std::vector<SceneObject*> objects;
  objects.reserve(s.objects_.size());
  for (auto& o : s.objects_) objects.push_back(o.get());
  for (SceneObject* o : objects) RefreshObject(*o);
}

// Works in two passes over the whole scene: every active component is disabled before the first
// OnDestroy, so no hook meets a neighbour that is destroyed yet still enabled.
void Engine::UnloadScene(Scene& s) {
  std::vector<SceneObject*> order;
  for (SceneObject* r : s.roots_) ForSubtree(*r, [&](SceneObject& o) { order.push_back(&o); });
  for (SceneObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        if (c.updateSlot_ >= 0) {
          updateList_[static_cast<size_t>(c.updateSlot_)] = nullptr;
          c.updateSlot_ = -1;
          ++updateHoles_;
        }
        c.OnDisable();
      }
    }
  for (SceneObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) TearDown(*o->components_[i]);
  // The queues hold bare pointers, so this scene's entries must go before its objects are freed or
  // RunRemovals would follow them.
  std::erase_if(destroyQueue_, [&](SceneObject* o) { return &o->GetScene() == &s; });
  std::erase_if(componentDestroyQueue_, [&](Component* c) { return &c->GetScene() == &s; });
  s.live_ = false;
  s.roots_.clear();
  s.objects_.clear();
}

// Moves a whole subtree to the persistent scene. Ownership changes hands but the objects stay at
// the same addresses, so update slots and queued starts remain valid and no lifecycle hook runs
// for the move itself.
void Engine::KeepAcrossLoads(SceneObject& root) {
  if (&root.GetScene() == persistent_.get()) return;
  // The persistent scene takes over the object as a root, so a parent left behind would be
  // destroyed while still linked to it.
  if (root.GetTransform().Parent()) {
    Log::Warning("Engine: only root objects survive loads; '" + root.Name() + "' is detached first");
    root.GetTransform().SetParent(nullptr, true);
  }
  Scene& from = root.GetScene();
  from.RemoveRoot(root);
  std::vector<SceneObject*> order;
  ForSubtree(root, [&](SceneObject& o) { order.push_back(&o); });
  for (SceneObject* o : order) persistent_->Adopt(from.Release(*o));
  persistent_->AddRoot(root);
}

// ---------------------------------------------------------------- lifecycle

void Engine::EndBatch() {
  // Only the outermost EndBatch does the work: with two open batches the first call takes the
  // depth from 2 to 1 and returns. A call without an open batch is ignored.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  // Taken out first, since hooks below may open a batch of their own and fill the list again.
  auto objects = std::move(batchObjects_);
  batchObjects_.clear();
  // Every object is released before any is refreshed, so a hook of the first can already activate
  // the last.
  for (SceneObject* o : objects) o->pendingBatch_ = false;
  for (SceneObject* o : objects)
    if (!o->destroyFinished_) RefreshObject(*o);
}

void Engine::RefreshObject(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) RefreshComponent(*o.components_[i]);
}

// Safe to repeat: when the state already matches, no hook is called. A disabled component on an
// active object gets OnCreate but not OnEnable.
void Engine::RefreshComponent(Component& c) {
  if (c.destroyed_) return;
  SceneObject& o = *c.owner_;
  // A function rather than a stored value, because OnCreate may deactivate the object and the
  // answer is needed again afterwards.
  auto objectLive = [&] { return o.activeInHierarchy_ && o.scene_->live_ && !o.pendingBatch_; };
  if (!objectLive()) {
    // fall through to the disable check below
  } else if (!c.created_) {
    // Set before the hook, so that OnCreate calling SetEnabled on its own component does not lead
    // to a second OnCreate.
    c.created_ = true;
    c.OnCreate();
    if (c.destroyed_) return;
  }
  const bool shouldBeActive = objectLive() && c.created_ && c.enabled_;
  if (shouldBeActive && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    // The slot is the component's index in updateList_, which lets it be taken out later without a
    // search.
    c.updateSlot_ = static_cast<int>(updateList_.size());
    updateList_.push_back(&c);
    // A component switched off and on again before its start is still queued, and must not be
    // queued twice.
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.push_back(&c);
    }
    c.OnEnable();
  } else if (!shouldBeActive && c.enabledCalled_) {
    c.enabledCalled_ = false;
    if (c.updateSlot_ >= 0) {
      // Leaves a hole instead of erasing, because an update loop may be walking the list and other
      // components' slots must keep their meaning. RunRemovals closes the holes.
      updateList_[static_cast<size_t>(c.updateSlot_)] = nullptr;
      c.updateSlot_ = -1;
      ++updateHoles_;
    }
    c.OnDisable();
  }
}

// Repeats until the queue stays empty, so components that an OnStart brings to life start in the
// same frame. One that was disabled meanwhile loses its place and is queued again when enabled.
void Engine::RunStarts() {
  while (!startQueue_.empty()) {
    std::vector<Component*> queue;
    queue.swap(startQueue_);
    for (Component* c : queue) {
      // TearDown blanks the entries of removed components.
      if (!c) continue;
      c->startQueued_ = false;
      if (c->enabledCalled_ && !c->started_) {
        c->started_ = true;
        c->OnStart();
      }
    }
  }
}

void Engine::RunUpdates() {
  // The count is fixed before the loop, so components added by a hook wait for the next frame.
  // Entries are read by index because the list may move in memory as it grows.
  const size_t n = updateList_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updateList_[i];
    if (c && c->started_) c->OnUpdate();
  }
}

void Engine::RunPostUpdates() {
  // Counted afresh: a component re-enabled during the updates gets its post-update in this frame,
  // while one not yet started is passed over.
  const size_t n = updateList_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updateList_[i];
    if (c && c->started_) c->OnPostUpdate();
  }
}

// The whole subtree is marked but only its top is queued, so a later request for a child of it
// adds nothing.
void Engine::RequestDestroy(SceneObject& o) {
  if (o.destroyRequested_) return;
  ForSubtree(o, [](SceneObject& x) { x.destroyRequested_ = true; });
  destroyQueue_.push_back(&o);
}

void Engine::RequestDestroy(Component& c) {
  if (c.destroyRequested_) return;
  c.destroyRequested_ = true;
  componentDestroyQueue_.push_back(&c);
}

// Ends one component: OnDisable if it was active, out of the lists, then OnDestroy if OnCreate had
// run. Calling it twice is harmless.
void Engine::TearDown(Component& c) {
  if (c.destroyed_) return;
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  if (c.updateSlot_ >= 0) {
    updateList_[static_cast<size_t>(c.updateSlot_)] = nullptr;
    c.updateSlot_ = -1;
    ++updateHoles_;
  }
  if (c.startQueued_) {
    // Blanked rather than erased, which keeps the other entries in place; RunStarts skips nulls.
    std::replace(startQueue_.begin(), startQueue_.end(), &c, static_cast<Component*>(nullptr));
    c.startQueued_ = false;
  }
  // Set before OnDestroy, so a hook that changes the enabled flag can no longer revive the
  // component.
  c.destroyed_ = true;
  if (c.created_) c.OnDestroy();
  // Comes last so that delayed calls posted by OnDisable or OnDestroy are dropped too.
  scheduler_.Forget(c);
}

void Engine::RunRemovals() {
  // Hooks may ask for further removals, so this goes round until both queues are empty.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps) {
      SceneObject& o = *c->owner_;
      if (o.destroyFinished_) continue;
      TearDown(*c);
      std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    std::vector<SceneObject*> objects;
    objects.swap(destroyQueue_);
    for (SceneObject* root : objects) {
      if (root->destroyFinished_) continue;
      // The order is fixed before the hooks run, parents ahead of children. As in UnloadScene, the
      // whole subtree is disabled before any of it is destroyed.
      std::vector<SceneObject*> order;
      ForSubtree(*root, [&](SceneObject& o) { order.push_back(&o); });
      for (SceneObject* o : order)
        for (size_t i = 0; i < o->components_.size(); ++i) {
          Component& c = *o->components_[i];
          if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.OnDisable();
          }
        }
      for (SceneObject* o : order)
        for (size_t i = 0; i < o->components_.size(); ++i) TearDown(*o->components_[i]);
      for (SceneObject* o : order) o->destroyFinished_ = true;
      // Components and objects destroyed by the hooks above may still be queued: drop them.
      std::erase_if(componentDestroyQueue_, [](Component* c) { return c->owner_->destroyFinished_; });
      Scene& s = root->GetScene();
      // The top is unlinked from its parent and from the root list before the memory goes, so
      // neither keeps a pointer to it.
      root->GetTransform().DetachFromParent();
      s.RemoveRoot(*root);
      for (SceneObject* o : order) s.Release(*o).reset();
    }
    std::erase_if(destroyQueue_, [](SceneObject* o) { return o->destroyFinished_; });
  }
  // No update loop is running now, so the holes can be closed. With [A, null, B] the list becomes
  // [A, B] and B's slot changes from 2 to 1.
  if (updateHoles_ > 0) {
    std::erase(updateList_, nullptr);
    for (size_t i = 0; i < updateList_.size(); ++i) updateList_[i]->updateSlot_ = static_cast<int>(i);
    updateHoles_ = 0;
  }
}

// ---------------------------------------------------------------- Scene

Scene::Scene(Engine& engine, int buildIndex, std::string name)
    : engine_(&engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
  // A parent from another scene is ignored, and the object becomes a root here.
  if (parent && &parent->Owner().GetScene() != this) parent = nullptr;
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& o = *objects_.back();
  // In an open batch the object holds back its hooks until EndBatch. A scene still being built
  // needs no batch, as MakeLive refreshes its objects later.
  if (engine_->batchDepth_ > 0 && live_) {
    o.pendingBatch_ = true;
    engine_->batchObjects_.push_back(&o);
  }
  if (parent) {
    // Linked directly, without a refresh: a new object has no components that would need to hear
    // of it.
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    o.activeInHierarchy_ = parent->Owner().activeInHierarchy_;
  } else {
    roots_.push_back(&o);
  }
  return o;
}

void Scene::Destroy(SceneObject& object) { engine_->RequestDestroy(object); }
void Scene::Destroy(Component& component) { engine_->RequestDestroy(component); }

namespace {
// Searches depth first, so a match deep under an earlier child comes before a later sibling.
// Without includeInactive, an inactive object hides everything below it.
SceneObject* FindIn(SceneObject& o, std::string_view name, bool includeInactive) {
  if (!includeInactive && !o.ActiveInHierarchy()) return nullptr;
  if (o.Name() == name && !o.IsDestroyed()) return &o;
  for (Transform* c : o.GetTransform().Children())
    if (SceneObject* f = FindIn(c->Owner(), name, includeInactive)) return f;
  return nullptr;
}
}  // namespace

SceneObject* Scene::Find(std::string_view name) const {
  for (SceneObject* r : roots_)
    if (SceneObject* f = FindIn(*r, name, false)) return f;
  return nullptr;
}

SceneObject* Scene::FindIncludingInactive(std::string_view name) const {
  for (SceneObject* r : roots_)
    if (SceneObject* f = FindIn(*r, name, true)) return f;
  return nullptr;
}

int Scene::RootIndexOf(const SceneObject& o) const {
  auto it = std::find(roots_.begin(), roots_.end(), &o);
  return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

// The index counts the list without the object itself: moving A to 2 in [A, B, C] first leaves [B,
// C], then gives [B, C, A]. An index out of range goes to the nearest end.
void Scene::SetRootIndex(SceneObject& o, int index) {
  RemoveRoot(o);
  index = std::clamp(index, 0, static_cast<int>(roots_.size()));
  roots_.insert(roots_.begin() + index, &o);
}

void Scene::AddRoot(SceneObject& o) {
  if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
}

void Scene::RemoveRoot(SceneObject& o) { std::erase(roots_, &o); }

// Hands ownership to the caller, or null if this scene does not own the object. The root list is
// not touched, so callers deal with it separately.
std::unique_ptr<SceneObject> Scene::Release(SceneObject& o) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it)
    if (it->get() == &o) {
      auto out = std::move(*it);
      objects_.erase(it);
      return out;
    }
  return nullptr;
}

// Changes the owner only; a root must also be given to AddRoot.
void Scene::Adopt(std::unique_ptr<SceneObject> o) {
  o->scene_ = this;
  objects_.push_back(std::move(o));
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshHierarchyState();
}

// Passes a change of activity down the tree. Each object is handled before its children, so a
// parent's hooks run first.
void SceneObject::RefreshHierarchyState() {
  const Transform* p = transform_.Parent();
  const bool now = activeSelf_ && (!p || p->Owner().activeInHierarchy_);
  // Children depend on this object only through this value, so if it is unchanged the subtree
  // below needs no visit.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Engine& e = scene_->GetEngine();
  // Routines are stopped before the refresh calls OnDisable.
  if (!now) e.GetScheduler().StopAllOn(*this);
  e.RefreshObject(*this);
  const auto children = transform_.Children();
  for (Transform* c : children) c->Owner().RefreshHierarchyState();
}

// Keeps the rule that an object is in its scene's root list exactly when it has no parent.
void SceneObject::OnParentChanged() {
  if (!transform_.Parent())
    scene_->AddRoot(*this);
  else
    scene_->RemoveRoot(*this);
  RefreshHierarchyState();
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  components_.push_back(std::move(c));
  Engine& e = scene_->GetEngine();
  // In a batch, an object that is already live joins it when given a component, so the refresh
  // below holds back OnCreate until EndBatch.
  if (e.batchDepth_ > 0 && scene_->live_ && !pendingBatch_) {
    pendingBatch_ = true;
    e.batchObjects_.push_back(this);
  }
  e.RefreshComponent(*components_.back());
}

bool SceneObject::SendMessage(std::string_view operation) {
  bool known = false;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    // The call stands left of the `||`, so each enabled component gets the message even after an
    // earlier one has answered true.
    if (c.enabled_ && !c.destroyed_) known = c.OnMessage(operation) || known;
  }
  return known;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Scene& Component::GetScene() const { return owner_->GetScene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before it is attached a component has no owner; Attach then acts on the flag as it stands.
  if (owner_) owner_->GetScene().GetEngine().RefreshComponent(*this);
}

void Component::Invoke(std::string name, float delaySeconds, std::function<void()> call) {
  Engine& e = owner_->GetScene().GetEngine();
  // Due in game time, so a time scale of 0 holds the call back. A negative delay counts as 0.
  e.GetScheduler().Post(*this, std::move(name), e.GetClock().Time() + std::max(0.0f, delaySeconds),
                        std::move(call));
}

void Component::CancelInvoke(std::string_view name) {
  owner_->GetScene().GetEngine().GetScheduler().Cancel(*this, name);
}

void Component::CancelAllInvokes() { owner_->GetScene().GetEngine().GetScheduler().CancelAll(*this); }

bool Component::IsInvoking(std::string_view name) const {
  return owner_->GetScene().GetEngine().GetScheduler().IsPending(*this, name);
}

RoutineId Component::StartRoutine(Routine routine) {
  // Only the object's activity matters here: a disabled component on an active object may still
  // start a routine. A result of 0 means it was not started.
  if (!owner_->ActiveInHierarchy() || destroyed_) {
    Log::Warning("Routine not started: object '" + owner_->Name() + "' is inactive");
    return 0;
  }
  return owner_->GetScene().GetEngine().GetScheduler().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { owner_->GetScene().GetEngine().GetScheduler().Stop(id); }
void Component::StopAllRoutines() { owner_->GetScene().GetEngine().GetScheduler().StopAll(*this); }

}  // namespace fl
