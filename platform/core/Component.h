#pragma once
// Base of every behaviour attached to a scene object.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Routine.h"

namespace fl {

class SceneObject;
class Transform;
class Scene;

// A component lives on one scene object, which owns it. The engine calls its hooks at
// fixed moments; "active" below means the component's own enabled flag is set and its
// object and every ancestor are active, in a live scene.
//
//  OnCreate      once, the first time the object is active with this component on it:
//                at AddComponent on an active object, else when the object is first
//                activated. For a scene or a template copy, every object of the batch
//                exists (with all its components) before any OnCreate of the batch runs;
//                other components' OnCreate may not have run yet. Runs even if this
//                component is disabled.
//  OnEnable      each time the component becomes active (right after OnCreate the first time).
//  OnStart       once, before the component's first OnUpdate, at the start step of the
//                frame after it first became active (or the same frame's start step when it
//                became active before it). Every OnCreate of its batch has run by then.
//  OnUpdate      each frame while active.
//  OnPostUpdate  each frame while active, after every OnUpdate and the due delayed calls.
//  OnDisable     each time the component stops being active (also before OnDestroy).
//  OnDestroy     once, when the component or its object is removed (end of frame) or its
//                scene is unloaded; only if OnCreate ran.
//  OnMessage     a named operation sent to the object (animation events, messages).
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject& Owner() const { return *owner_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, object active in the hierarchy, scene live.
  bool IsActive() const { return enabledCalled_; }
  bool IsStarted() const { return started_; }
  bool IsDestroyed() const { return destroyRequested_; }

  // Delayed calls by name, due in game time. Calls due in the same frame run in the order
  // they were posted. They are dropped when this component is removed.
  void Invoke(std::string name, float delaySeconds, std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelAllInvokes();
  bool IsInvoking(std::string_view name) const;

  // Waiting routines, stepped once per frame. The routine runs at once up to its first
  // wait. It ends when this component is removed or its object is deactivated.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnPostUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Returns true when the operation was known to this component.
  virtual bool OnMessage(std::string_view operation) { return false; }

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enabledCalled_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyRequested_ = false;
  bool destroyed_ = false;
  int updateSlot_ = -1;
};

}  // namespace fl
