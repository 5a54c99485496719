/*
 * Pins down the order in which the engine calls component hooks as objects are created, switched,
 * moved, destroyed and loaded. Recorder components append their hooks to one shared log, and a
 * test compares what Take returns after each step. Creating, enabling and disabling act at once,
 * while start, update, post-update and removal wait for RunFrame. So whether Take comes before or
 * after RunFrame is part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Templates.h"

using namespace fl;

namespace {

// Shared by the recorders of a test, so that the order between components is visible too. SetUp
// empties it, or entries of an earlier test would leak in.
std::vector<std::string> g_log;

// Records every hook it receives as "<tag>:<hook>".
class Recorder : public Component {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  void OnCreate() override { g_log.push_back(tag_ + ":create"); }
  void OnEnable() override { g_log.push_back(tag_ + ":enable"); }
  void OnStart() override { g_log.push_back(tag_ + ":start"); }
  void OnUpdate() override {
    g_log.push_back(tag_ + ":update");
    // Runs after the entry is logged, so whatever the callback triggers appears behind this
    // component's own update.
    if (onUpdate) onUpdate(*this);
  }
  void OnPostUpdate() override { g_log.push_back(tag_ + ":post"); }
  void OnDisable() override { g_log.push_back(tag_ + ":disable"); }
  void OnDestroy() override { g_log.push_back(tag_ + ":destroy"); }
  std::function<void(Recorder&)> onUpdate;

 private:
  std::string tag_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Empties the log as it returns it, so the next comparison sees just the hooks that ran since.
  std::vector<std::string> Take() {
    auto out = g_log;
    g_log.clear();
    return out;
  }
  // Must be declared before the engine, which is constructed from it: members are built in this
  // order and destroyed in reverse.
  HeadlessBackend backend;
  Engine engine{backend};
  // Looked up anew on each call, because a load changes the current scene.
  Scene& scene() { return engine.CurrentScene(); }
};

using Log_ = std::vector<std::string>;

TEST_F(LifecycleTest, AddEnableStartUpdateDisableDestroy) {
  SceneObject& o = scene().CreateObject("o");
  auto& r = o.AddComponent<Recorder>("a");
  EXPECT_EQ(Take(), (Log_{"a:create", "a:enable"}));
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"a:start", "a:update", "a:post"}));
  r.SetEnabled(false);
  EXPECT_EQ(Take(), (Log_{"a:disable"}));
  engine.RunFrame();
  EXPECT_TRUE(Take().empty());
  r.SetEnabled(true);
  engine.RunFrame();
  // Started once only.
  EXPECT_EQ(Take(), (Log_{"a:enable", "a:update", "a:post"}));
  // The object still takes part in the frame that removes it: update and post-update run first,
  // then disable and destroy.
  scene().Destroy(o);
  EXPECT_TRUE(Take().empty()) << "removal is deferred to the end of the frame";
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"a:update", "a:post", "a:disable", "a:destroy"}));
  EXPECT_EQ(scene().ObjectCount(), 0);
}

// Even OnCreate is held back while a parent is inactive. Activating the parent then runs create
// and enable at once, without a frame.
TEST_F(LifecycleTest, ComponentAddedToInactiveObjectWaitsForActivation) {
  SceneObject& parent = scene().CreateObject("parent");
  SceneObject& child = scene().CreateObject("child", &parent.GetTransform());
  parent.SetActive(false);
  child.AddComponent<Recorder>("c");
  engine.RunFrame();
  EXPECT_TRUE(Take().empty());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (Log_{"c:create", "c:enable"}));
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"c:start", "c:update", "c:post"}));
}

// Activation creates the component although its own flag is off. As it was never enabled, its
// destruction logs no disable.
TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotEnabled) {
  SceneObject& o = scene().CreateObject("o");
  o.SetActive(false);
  auto& r = o.AddComponent<Recorder>("a");
  r.SetEnabled(false);
  o.SetActive(true);
  EXPECT_EQ(Take(), (Log_{"a:create"}));
  scene().Destroy(o);
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"a:destroy"}));
}

// An object is effectively active when its own flag and those of its ancestors are on. Hooks
// follow that result, not the single flags.
TEST_F(LifecycleTest, EnableAndDisableFireOnlyWhenEffectiveStateChanges) {
  SceneObject& a = scene().CreateObject("a");
  SceneObject& b = scene().CreateObject("b", &a.GetTransform());
  b.AddComponent<Recorder>("b");
  Take();
  b.SetActive(false);
  a.SetActive(false);  // already inactive through its own flag: nothing more
  EXPECT_EQ(Take(), (Log_{"b:disable"}));
  b.SetActive(true);  // parent still off
  EXPECT_TRUE(Take().empty());
  a.SetActive(true);
  EXPECT_EQ(Take(), (Log_{"b:enable"}));
}

TEST_F(LifecycleTest, ReparentUnderInactiveParentDisables) {
  SceneObject& off = scene().CreateObject("off");
  off.SetActive(false);
  SceneObject& o = scene().CreateObject("o");
  o.AddComponent<Recorder>("o");
  Take();
  // Moving the object changes its effective state but not its own flag, so moving it back to the
  // root enables it again.
  o.GetTransform().SetParent(&off.GetTransform());
  EXPECT_EQ(Take(), (Log_{"o:disable"}));
  EXPECT_FALSE(o.ActiveInHierarchy());
  EXPECT_TRUE(o.ActiveSelf());
  o.GetTransform().SetParent(nullptr);
  EXPECT_EQ(Take(), (Log_{"o:enable"}));
  EXPECT_EQ(scene().RootObjects().size(), 2u);
}

TEST_F(LifecycleTest, ComponentRemovedInItsOwnUpdate) {
  SceneObject& o = scene().CreateObject("o");
  auto& a = o.AddComponent<Recorder>("a");
  o.AddComponent<Recorder>("b");
  engine.RunFrame();
  Take();
  // Destroying itself in its update leaves the frame's walk over the components intact: b still
  // updates and a still gets its post-update before it is removed.
  a.onUpdate = [this](Recorder& self) { scene().Destroy(self); };
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"a:update", "b:update", "a:post", "b:post", "a:disable", "a:destroy"}));
  EXPECT_EQ(o.Components().size(), 1u);
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"b:update", "b:post"}));
}

// The new component is created and enabled in the middle of a's update but gets neither update nor
// post-update in that frame. In the next one its start comes before a's update, since starts run
// ahead of the updates.
TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  SceneObject& o = scene().CreateObject("o");
  auto& a = o.AddComponent<Recorder>("a");
  engine.RunFrame();
  Take();
  a.onUpdate = [](Recorder& self) {
    // Cleared so that the second frame does not add another component.
    self.onUpdate = nullptr;
    self.Owner().AddComponent<Recorder>("late");
  };
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"a:update", "late:create", "late:enable", "a:post"}));
  engine.RunFrame();
  EXPECT_EQ(Take(), (Log_{"late:start", "a:update", "late:update", "a:post", "late:post"}));
}

TEST_F(LifecycleTest, DestroyParentRemovesChildren) {
  SceneObject& p = scene().CreateObject("p");
  SceneObject& c = scene().CreateObject("c", &p.GetTransform());
  p.AddComponent<Recorder>("p");
  c.AddComponent<Recorder>("c");
  engine.RunFrame();
  Take();
  scene().Destroy(p);
  // A destroyed parent marks its child at once, though both objects stay until the end of the
  // frame.
  EXPECT_TRUE(c.IsDestroyed());
  engine.RunFrame();
  const auto log = Take();
  // Looks at the teardown alone. The whole tree is disabled, parent first, before anything in it
  // is destroyed.
  const Log_ tail(log.end() - 4, log.end());
  EXPECT_EQ(tail, (Log_{"p:disable", "c:disable", "p:destroy", "c:destroy"}));
  EXPECT_EQ(scene().ObjectCount(), 0);
}

TEST_F(LifecycleTest, SceneLoadTearsDownOldSceneAndKeepsPersistentObjects) {
  engine.RegisterScene(0, "zero", [](Scene& s) { s.CreateObject("z").AddComponent<Recorder>("z"); });
  engine.RegisterScene(1, "one", [](Scene& s) {
    SceneObject& a = s.CreateObject("a");
    a.AddComponent<Recorder>("a1");
    a.AddComponent<Recorder>("a2");
    s.CreateObject("b").AddComponent<Recorder>("b");
  });
  ASSERT_TRUE(engine.LoadScene(0));
  engine.RunFrame();
  // Created after the last frame, so it has not started yet. That is why k:start shows up after
  // the load, while k:create and k:enable do not repeat.
  SceneObject& keeper = engine.CurrentScene().CreateObject("keeper");
  keeper.AddComponent<Recorder>("k");
  engine.KeepAcrossLoads(keeper);
  Take();
  engine.LoadScene(1);
  EXPECT_TRUE(Take().empty()) << "a load completes at the next frame";
  engine.RunFrame();
  // The old scene is torn down before a hook of the new one runs. In the new scene each component
  // is created and enabled before the next one is created, then come starts, updates and
  // post-updates, with the persistent object ahead in each round.
  EXPECT_EQ(Take(),
            (Log_{"z:disable", "z:destroy", "a1:create", "a1:enable", "a2:create", "a2:enable", "b:create",
                  "b:enable",  "k:start",   "a1:start",  "a2:start",  "b:start",   "k:update",  "a1:update",
                  "a2:update", "b:update",  "k:post",    "a1:post",   "a2:post",   "b:post"}));
  EXPECT_EQ(engine.CurrentScene().BuildIndex(), 1);
  EXPECT_EQ(&keeper.GetScene(), &engine.PersistentScene());
  LogCapture capture;
  // No scene 7 is registered: the call fails at once and logs one error.
  EXPECT_FALSE(engine.LoadScene(7));
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

TEST_F(LifecycleTest, TemplateCopyExistsWholeBeforeOnCreate) {
  // Each component sees its sibling object at OnCreate time.
  struct Probe : Component {
    bool sawSibling = false;
    void OnCreate() override { sawSibling = GetTransform().Parent()->FindChild("second") != nullptr; }
  };
  // The object "second" is made after the Probe is added to "first". If OnCreate ran inside
  // AddComponent, as it does for an object created directly, the Probe would not find it.
  Templates::Register("pair", [](Scene& s, Transform* parent) -> SceneObject& {
    SceneObject& root = s.CreateObject("root", parent);
    s.CreateObject("first", &root.GetTransform()).AddComponent<Probe>();
    s.CreateObject("second", &root.GetTransform());
    return root;
  });
  SceneObject* a = Templates::Instantiate("pair", Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  SceneObject* b = Templates::Instantiate("pair");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->GetComponentInChildren<Probe>()->sawSibling);
  EXPECT_EQ(a->GetTransform().Position(), Vec3(1, 2, 3));
  LogCapture capture;
  EXPECT_EQ(Templates::Instantiate("missing"), nullptr);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  // The registry is static, so the template would otherwise outlive this test.
  Templates::Clear();
}

TEST_F(LifecycleTest, BackgroundLoadWaitsForActivation) {
  engine.RegisterScene(1, "one", [](Scene& s) { s.CreateObject("one").AddComponent<Recorder>("one"); });
  auto load = engine.LoadSceneInBackground(1);
  ASSERT_TRUE(load);
  // Set before the first frame, or the load could activate during the loop below. Held back,
  // progress stops at 0.9; once allowed, one frame activates the scene and runs its hooks from
  // create to post-update.
  load->SetAllowActivation(false);
  EXPECT_FLOAT_EQ(load->Progress(), 0.0f);
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_FALSE(load->IsDone());
  EXPECT_TRUE(Take().empty()) << "no hook runs in a scene that is not activated";
  EXPECT_NE(engine.CurrentScene().BuildIndex(), 1);
  load->SetAllowActivation(true);
  engine.RunFrame();
  EXPECT_TRUE(load->IsDone());
  EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
  EXPECT_EQ(engine.CurrentScene().BuildIndex(), 1);
  EXPECT_EQ(Take(), (Log_{"one:create", "one:enable", "one:start", "one:update", "one:post"}));
}

TEST_F(LifecycleTest, FindAndComponentLookupsRespectActiveState) {
  SceneObject& root = scene().CreateObject("root");
  SceneObject& hidden = scene().CreateObject("hidden", &root.GetTransform());
  hidden.AddComponent<Recorder>("h");
  hidden.SetActive(false);
  EXPECT_EQ(scene().Find("hidden"), nullptr);
  EXPECT_EQ(scene().FindIncludingInactive("hidden"), &hidden);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(root.GetComponentInChildren<Recorder>(true), nullptr);
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 1u);
  // The parent search begins at the object itself, and its being inactive does not hide the
  // component.
  EXPECT_EQ(hidden.GetComponentInParent<Recorder>(), hidden.GetComponent<Recorder>());
}

}  // namespace
