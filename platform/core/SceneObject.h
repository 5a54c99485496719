/*
 * Joins a transform and an owned list of components into one node of a scene and offers typed
 * lookup over the tree. Attach takes ownership of a component, and the lookups match by
 * dynamic_cast, walking up or down through the Transform links. A component marked for destruction
 * stays in the list for a while, so the typed lookups skip it. The lookups that go down prune by
 * the cached activeInHierarchy_ flag.
 */
#pragma once
// A named object in a scene, with a transform and a list of components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace fl {

class Scene;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  // The scene's root list and the links between transforms hold plain pointers into this object,
  // so its address must not change; deleting the copy operations rules out moves too.
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene& GetScene() const { return *scene_; }

  bool ActiveSelf() const { return activeSelf_; }
  // Own flag and every ancestor's flag are set.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyRequested_; }

  // Adds a component; hooks fire as described on Component.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the move, which leaves c empty; the component itself stays at the same heap
    // address.
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    // The first match in list order wins. T need not derive from Component: a polymorphic
    // interface that a component implements is found as well.
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    return out;
  }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    // An inactive object ends the search for its whole subtree, since nothing below it can be
    // active in the hierarchy.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.Children())
      if (T* t = c->Owner().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    // One vector is passed down the recursion, so the results keep depth-first order without
    // merging a list per level.
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then each ancestor.
  template <class T>
  T* GetComponentInParent() const {
    // Active flags are not tested on the way up, so a component on an inactive ancestor is found
    // too.
    for (const Transform* t = &transform_; t; t = t->Parent())
      if (T* c = t->Owner().GetComponent<T>()) return c;
    return nullptr;
  }
  // Unlike the typed lookups, this includes components already marked for destruction.
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Calls OnMessage(operation) on every enabled component of this object; true if any knew it.
  bool SendMessage(std::string_view operation);

 private:
  friend class Transform;
  friend class Engine;
  friend class Scene;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
    for (Transform* c : transform_.Children()) c->Owner().CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Component> c);
  // Transform::SetParent calls this last, when the links and the local placement already describe
  // the new parent.
  void OnParentChanged();
  void RefreshHierarchyState();

  Scene* scene_;
  std::string name_;
  Transform transform_;
  // Declared after transform_ and name_, so components still held when the object dies are
  // destroyed while both still exist.
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyRequested_ = false;
  bool destroyFinished_ = false;
  bool pendingBatch_ = false;
};

}  // namespace fl
