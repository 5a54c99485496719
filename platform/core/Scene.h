#pragma once
// A set of scene objects that is loaded, run and unloaded together.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SceneObject.h"

namespace fl {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, int buildIndex, std::string name);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  Engine& GetEngine() const { return *engine_; }
  int BuildIndex() const { return buildIndex_; }
  const std::string& Name() const { return name_; }
  // A live scene runs hooks; a scene being built in the background does not yet.
  bool IsLive() const { return live_; }

  // Creates an active object, under `parent` when given (which must be in this scene).
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Removes the object, its children and their components at the end of the frame.
  void Destroy(SceneObject& object);
  // Removes one component at the end of the frame.
  void Destroy(Component& component);

  // Root objects in order.
  const std::vector<SceneObject*>& RootObjects() const { return roots_; }
  int ObjectCount() const { return static_cast<int>(objects_.size()); }
  // The first active object with that name, searching depth first from the roots.
  SceneObject* Find(std::string_view name) const;
  // Like Find, but inactive objects count too.
  SceneObject* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (SceneObject* r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (SceneObject* r : roots_) {
      auto part = r->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class SceneObject;
  int RootIndexOf(const SceneObject& o) const;
  void SetRootIndex(SceneObject& o, int index);
  void AddRoot(SceneObject& o);
  void RemoveRoot(SceneObject& o);
  std::unique_ptr<SceneObject> Release(SceneObject& o);
  void Adopt(std::unique_ptr<SceneObject> o);

  Engine* engine_;
  int buildIndex_;
  std::string name_;
  bool live_ = false;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
};

}  // namespace fl
