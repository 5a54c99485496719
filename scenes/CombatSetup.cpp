/*
 * Builds the fight from JSON content into a scene, in three stages: the player, the enemy
 * templates with their manager, and the camera rig. Data goes from JSON into plain structs, shared
 * as const so that several templates can use the same body or animator, and from there into scene
 * objects. Enemies are not made here; a factory is registered for each template, and an enemy's
 * further bodies are built later still. Failed loads are logged and clear a shared ok flag, while
 * a bad field is remembered by the reader and reported at the end.
 */
#include "scenes/CombatSetup.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "combat/CameraController.h"
#include "combat/CameraShake.h"
#include "combat/EnemyAnimationController.h"
#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/HitFlash.h"
#include "combat/PlayerController.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/HumanBone.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/physics/PhysicalRagdollSolver.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Shape.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/UiRect.h"

namespace {

// An animator's states read once from content/Animators/<name>.json and copied onto every body.
struct AnimatorStates {
  std::vector<fl::Animator::State> states;
  std::string defaultState;
};

// A weapon: parts on one bone of a boss body, switched on and off together.
struct Weapon {
  std::string name;
  fl::HumanBone bone = fl::HumanBone::RightHand;
  std::vector<fl::CharacterBody::Part> parts;
};

// An enemy body from content/Enemies/<name>.json, with the weapons a boss body carries.
struct EnemyBody {
  fl::CharacterBody body;
  std::vector<Weapon> weapons;
};

// Everything needed to build one kind of enemy, shared by the registered factory and by the
// makeBody of its enemies, so it must not change once registered. A position in normal or bosses
// is also the index into the controller's normalMeshes or bossMeshes.
struct EnemyTemplate {
  std::string name;
  std::shared_ptr<const AnimatorStates> animator;
  std::vector<std::shared_ptr<const EnemyBody>> normal;
  std::vector<std::shared_ptr<const EnemyBody>> bosses;
  bool canPunch = false;
  // These values stand when the content leaves the field out: BuildEnemyManager hands them to the
  // reader as fallbacks.
  float labelHeight = 2.3f;
  float labelScale = 0.006f;
  int labelFontSize = 40;
  fl::Color labelColor{1.0f};
};

// Logs and returns false, so a caller can report a failure and clear its flag in one step, as in
// ok = Fail(error).
bool Fail(const std::string& message) {
  fl::Log::Error(message);
  return false;
}

// An empty result has already been logged here, so callers pass the failure on without a second
// message.
std::optional<nlohmann::json> Load(const std::string& name) {
  std::string error;
  auto json = fl::Resources::LoadJson(name, &error);
  if (!json) fl::Log::Error(error);
  return json;
}

// Resolves the clips while loading, so that a wrong clip name fails at start-up and not in the
// middle of a fight. One bad state rejects the whole set with null.
std::shared_ptr<const AnimatorStates> LoadAnimator(const std::string& name) {
  const std::string resource = "Animators/" + name;
  auto json = Load(resource);
  if (!json) return nullptr;
  const fl::ContentReader r(resource + ".json", std::move(*json));
  auto out = std::make_shared<AnimatorStates>();
  for (const fl::ContentReader& s : r.RequireArray("states")) {
    fl::Animator::State state;
    state.name = s.RequireString("name");
    const std::string clip = s.RequireString("clip");
    state.speed = s.Float("speed", 1.0f);
    state.returnTo = s.String("returnTo");
    state.returnFade = s.Float("returnFade", 0.25f);
    // Checked on r although s did the reading, since a child reader's error shows on its parent.
    // Stopping before the lookup keeps a missing clip field from being reported as an unknown
    // clip; the error itself is logged after the loop.
    if (!r.Ok()) break;
    std::string error;
    state.clip = fl::AnimationLibrary::Get(clip, &error);
    if (!state.clip) {
      Fail(r.File() + ": field \"" + s.Path() + ".clip\": no clip \"" + clip + "\" (" + error + ")");
      return nullptr;
    }
    out->states.push_back(std::move(state));
  }
  // Without a default field the first state is used. An empty list gives an empty name, for which
  // AddAnimator sets no default.
  out->defaultState = r.String("default", out->states.empty() ? std::string() : out->states.front().name);
  if (!r.Ok()) {
    Fail(r.Error());
    return nullptr;
  }
  return out;
}

// The animator's states on `object`, each playing the body's own clip where it has one; a
// missing own clip is logged and the shared clip plays.
fl::Animator& AddAnimator(fl::SceneObject& object, const AnimatorStates& states,
                          const fl::CharacterBody& body) {
  auto& animator = object.AddComponent<fl::Animator>();
  // Taken by value, because the clip may be swapped for this body while the states stay shared
  // with other bodies.
  for (fl::Animator::State s : states.states) {
    const std::string& own = body.ClipFor(s.clip->Name());
    if (own != s.clip->Name()) {
      std::string error;
      if (auto clip = fl::AnimationLibrary::Get(own, &error))
        s.clip = std::move(clip);
      else
        fl::Log::Error(body.name + ": its own clip \"" + own + "\" for \"" + s.clip->Name() +
                       "\" is not played (" + error + ")");
    }
    animator.AddState(s);
  }
  if (!states.defaultState.empty()) animator.SetDefaultState(states.defaultState);
  return animator;
}

// Reads the same JSON twice: CharacterBody takes the body, then the weapons are read here, so the
// JSON is kept whole until the end. A file without weapons is a valid body, but one malformed
// weapon rejects the body with null.
std::shared_ptr<const EnemyBody> LoadEnemyBody(const std::string& name) {
  const std::string resource = "Enemies/" + name;
  const auto json = Load(resource);
  if (!json) return nullptr;
  const std::string file = resource + ".json";
  std::string error;
  auto body = fl::CharacterBody::FromJson(*json, file, &error);
  if (!body) {
    Fail(error);
    return nullptr;
  }
  auto out = std::make_shared<EnemyBody>();
  out->body = std::move(*body);
  const auto weapons = json->find("weapons");
  if (weapons == json->end()) return out;
  if (!weapons->is_array()) {
    Fail(file + ": field \"weapons\": expected a list of weapons");
    return nullptr;
  }
  for (std::size_t i = 0; i < weapons->size(); ++i) {
    const nlohmann::json& w = (*weapons)[i];
    const std::string path = "weapons[" + std::to_string(i) + "]";
    // The contains check must come before the index, because operator[] on a const json may not be
    // given a missing key.
    if (!w.is_object() || !w.contains("parts") || !w["parts"].is_array()) {
      Fail(file + ": field \"" + path + "\": expected {\"name\", \"bone\", \"parts\": [..]}");
      return nullptr;
    }
    Weapon weapon;
    // An unnamed weapon is called after its position counted from 0, so the third one becomes
    // "Weapon 2".
    weapon.name = w.value("name", "Weapon " + std::to_string(i));
    const std::string boneName = w.value("bone", "RightHand");
    const auto bone = fl::HumanBoneFromName(boneName);
    if (!bone) {
      Fail(file + ": field \"" + path + ".bone\": expected a bone name, found \"" + boneName + "\"");
      return nullptr;
    }
    weapon.bone = *bone;
    // The parts are read as a body of their own, each on the weapon's bone.
    nlohmann::json parts = nlohmann::json::array();
    // Each part is a copy, so its bone can be overwritten without touching the source; a bone
    // given on the part itself yields to the weapon's. A part that is not an object goes through
    // unchanged and is left for FromJson to judge.
    for (nlohmann::json part : w["parts"]) {
      if (part.is_object()) part["bone"] = boneName;
      parts.push_back(std::move(part));
    }
    // The nested braces form a JSON object, each pair being a key and its value. The weapon's path
    // is added to the source name so that a message can tell which weapon it means, as in
    // "weapons[1]".
    auto partsBody =
        fl::CharacterBody::FromJson({{"name", weapon.name}, {"parts", parts}}, file + " " + path, &error);
    if (!partsBody) {
      Fail(error);
      return nullptr;
    }
    weapon.parts = std::move(partsBody->parts);
    out->weapons.push_back(std::move(weapon));
  }
  return out;
}

// Makes one visible piece of a weapon. Its offset and Euler rotation are set as local values under
// the parent, so it moves with the bone that the weapon hangs on.
void AddShape(fl::Scene& scene, fl::Transform& parent, const fl::CharacterBody::Part& part) {
  fl::SceneObject& o = scene.CreateObject(part.name, &parent);
  o.GetTransform().SetLocalPosition(part.offset);
  o.GetTransform().SetLocalRotation(fl::QuatFromEuler(part.rotation));
  auto& shape = o.AddComponent<fl::Shape>();
  shape.primitive = part.primitive;
  shape.size = part.size;
  shape.material = part.material;
  shape.cornerRadius = part.cornerRadius;
  shape.castsShadow = part.castsShadow;
}

// One body of an enemy: the character, its animator and the event forwarder; switched off.
fl::Skeleton& BuildEnemyBody(fl::Scene& scene, fl::SceneObject& enemy, const EnemyBody& body,
                             const AnimatorStates& states) {
  // The weapons in body are not touched here. BuildBossBody hangs them on afterwards, so a body
  // used from the normal list appears without them.
  fl::Skeleton& skeleton = fl::BuildCharacter(scene, &enemy.GetTransform(), body.body);
  AddAnimator(skeleton.Owner(), states, body.body);
  skeleton.Owner().AddComponent<EnemyAnimationController>();
  skeleton.Owner().SetActive(false);
  return skeleton;
}

// The fighters' ragdolls are physical unless physics is switched off for development.
void UsePhysics(fl::RagdollCharacter& ragdoll) {
  // Both callers do this before CreateMusclesFor, so the chosen solver is in place when the
  // muscles are made.
  if (fl::PhysicsWorld::Enabled()) ragdoll.SetSolver(std::make_unique<fl::PhysicalRagdollSolver>());
}

// Boss body `index` of the template and its weapons, switched off.
void BuildBossBody(fl::Scene& scene, EnemyController& enemy, const EnemyTemplate& t, std::size_t index) {
  // The index must lie within t.bosses, and enemy.bossMeshes must already have a slot for it;
  // BuildEnemy sizes that list before the first call.
  const EnemyBody& body = *t.bosses[index];
  fl::Skeleton& s = BuildEnemyBody(scene, enemy.Owner(), body, *t.animator);
  EnemyController::BossMeshes& boss = enemy.bossMeshes[index];
  boss.bossMesh = &s.Owner();
  boss.weapons.clear();
  for (const Weapon& w : body.weapons) {
    fl::Transform* bone = s.Bone(w.bone);
    // If the body lacks the bone, the weapon hangs on the skeleton's own object instead. No weapon
    // is skipped, so the positions in boss.weapons match the order in the content.
    fl::SceneObject& weapon = scene.CreateObject(w.name, bone ? bone : &s.GetTransform());
    for (const auto& part : w.parts) AddShape(scene, weapon.GetTransform(), part);
    weapon.SetActive(false);
    boss.weapons.push_back(&weapon);
  }
}

fl::SceneObject& BuildEnemy(fl::Scene& scene, fl::Transform* parent,
                            const std::shared_ptr<const EnemyTemplate>& data) {
  const EnemyTemplate& t = *data;
  // The root carries the controller, and the bodies, label and ragdoll are its children. The
  // controller keeps pointers to them, so each must be stored in its field below before the enemy
  // is handed out.
  fl::SceneObject& root = scene.CreateObject(t.name, parent);
  auto& enemy = root.AddComponent<EnemyController>();
  root.AddComponent<HitFlash>();
  enemy.canPunch = t.canPunch;
  // Only the first body is made with the enemy (its ragdoll's muscles are made for it); the
  // others when first shown: the copies in the pool would otherwise hold seven bodies each,
  // most of them never seen.
  enemy.normalMeshes.assign(t.normal.size(), nullptr);
  // One slot for each body, null until that body is made. With three normal bodies, slot 0 is
  // filled below and slots 1 and 2 wait for makeBody.
  enemy.bossMeshes.assign(t.bosses.size(), EnemyController::BossMeshes{});
  // Stays null for a template without bodies, and the ragdoll then gets no muscles. Boss 0 is made
  // first only when there are no normal bodies.
  const fl::Skeleton* first = nullptr;
  if (!t.normal.empty()) {
    fl::Skeleton& s = BuildEnemyBody(scene, root, *t.normal.front(), *t.animator);
    enemy.normalMeshes.front() = &s.Owner();
    first = &s;
  } else if (!t.bosses.empty()) {
    BuildBossBody(scene, enemy, t, 0);
    first = enemy.bossMeshes.front().bossMesh->GetComponent<fl::Skeleton>();
  }
  // Holding data by shared_ptr keeps the template alive as long as this function exists. The enemy
  // comes in as an argument and is not captured, so the function builds onto whichever enemy calls
  // it.
  enemy.makeBody = [data](EnemyController& e, bool boss, std::size_t index) {
    fl::Scene& s = e.GetScene();
    // The body exists whole before any of its parts is switched on, as in a template copy.
    s.GetEngine().BeginBatch();
    if (boss)
      BuildBossBody(s, e, *data, index);
    else
      e.normalMeshes[index] = &BuildEnemyBody(s, e.Owner(), *data->normal[index], *data->animator).Owner();
    s.GetEngine().EndBatch();
  };

  // The ranking label: a world-space canvas above the head that turns to the camera.
  fl::SceneObject& label = scene.CreateObject("Label Canvas", &root.GetTransform());
  label.GetTransform().SetLocalPosition(fl::Vec3(0.0f, t.labelHeight, 0.0f));
  // The negative x mirrors the canvas, so its sign matters to how the text reads. With the default
  // scale of 0.006 the 260 by 80 canvas is 1.56 by 0.48 world units.
  label.GetTransform().SetLocalScale(fl::Vec3(-t.labelScale, t.labelScale, t.labelScale));
  label.AddComponent<fl::Canvas>().SetMode(fl::Canvas::RenderMode::WorldSpace);
  label.AddComponent<fl::UiRect>().SetSizeDelta(fl::Vec2(260.0f, 80.0f));
  fl::SceneObject& textObject = scene.CreateObject("Index Text", &label.GetTransform());
  auto& rect = textObject.AddComponent<fl::UiRect>();
  // Anchors from 0 to 1 with zero offsets make the text fill the whole canvas.
  rect.SetAnchors(fl::Vec2(0.0f), fl::Vec2(1.0f));
  rect.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  auto& text = textObject.AddComponent<fl::Text>();
  text.SetFontSize(t.labelFontSize);
  text.SetColor(t.labelColor);
  text.SetAlignment(fl::Text::Alignment::MiddleCenter);
  text.SetWrap(false);
  // A dark edge keeps the white label readable against light walls and skies.
  auto& outline = textObject.AddComponent<fl::TextOutline>();
  outline.SetEffectDistance(fl::Vec2(2.0f, -2.0f));
  outline.SetEffectColor(fl::Color(0.08f, 0.05f, 0.15f, 0.85f));
  enemy.indexText = &text;
  enemy.canvas = &label;

  fl::SceneObject& ragdollObject = scene.CreateObject("Ragdoll", &root.GetTransform());
  auto& ragdoll = ragdollObject.AddComponent<fl::RagdollCharacter>();
  UsePhysics(ragdoll);
  if (first) ragdoll.CreateMusclesFor(*first);
  enemy.ragdollRig = &ragdoll;
  // Off until the enemy is placed, which switches it on: the copies made for the pool then
  // build no bodies and no physics world while they wait.
  ragdollObject.SetActive(false);
  return root;
}

// Bodies already loaded for another list or template, by name: they are shared, not read again.
using BodyCache = std::map<std::string, std::shared_ptr<const EnemyBody>>;

// Returns the bodies in list order and stops at the first failure. A missing body field is left in
// the reader, while a body that will not load clears ok; the list is incomplete in both cases, so
// the caller must check both.
std::vector<std::shared_ptr<const EnemyBody>> LoadBodies(const fl::ContentReader& t, const char* field,
                                                         BodyCache& cache, bool& ok) {
  std::vector<std::shared_ptr<const EnemyBody>> out;
  for (const fl::ContentReader& b : t.Array(field)) {
    const std::string name = b.RequireString("body");
    if (!t.Ok()) break;
    // A new name gets a null entry, which the load below fills in place through this reference. On
    // failure the entry is erased, and the reference must not be used after that.
    auto& body = cache[name];
    if (!body) body = LoadEnemyBody(name);
    if (!body) {
      cache.erase(name);
      ok = false;
      break;
    }
    out.push_back(body);
  }
  return out;
}

// Loads the body and the animator before creating anything, so a failed load leaves no half-made
// player behind. A missing moveCurve does not clear ok here; the reader keeps the error for
// BuildCombat.
void BuildPlayer(fl::Scene& scene, const fl::ContentReader& p, bool& ok) {
  const std::string bodyName = p.String("body", "Fighter");
  const std::string animatorName = p.String("animator", "Fighter");
  std::string error;
  const auto body = fl::CharacterBody::Load(bodyName, &error);
  if (!body) {
    ok = Fail(error);
    return;
  }
  const auto states = LoadAnimator(animatorName);
  if (!states) {
    ok = false;
    return;
  }
  fl::SceneObject& root = scene.CreateObject("Player");
  fl::Skeleton& skeleton = fl::BuildCharacter(scene, &root.GetTransform(), *body);
  // The player has a single body, so its controller sits on the skeleton's object beside the
  // Animator. An enemy has its controller on the root, above the bodies it changes between.
  fl::SceneObject& fighter = skeleton.Owner();
  AddAnimator(fighter, *states, *body);
  auto& player = fighter.AddComponent<PlayerController>();
  fighter.AddComponent<HitFlash>();
  player.moveCurve = p.RequireCurve("moveCurve");
  player.hitDelay = p.Float("hitDelay", 0.0f);
  player.canPunch = p.Bool("canPunch", true);
  if (p.Bool("ragdoll", true)) {
    // Unlike an enemy's ragdoll, this one is not switched off after it is built.
    fl::SceneObject& ragdollObject = scene.CreateObject("Player Ragdoll", &root.GetTransform());
    auto& ragdoll = ragdollObject.AddComponent<fl::RagdollCharacter>();
    UsePhysics(ragdoll);
    ragdoll.CreateMusclesFor(skeleton);
  }
}

// Registers a factory for each template, then creates the manager that picks from them by name.
// The two caches live for this call only; what they hold lives on through the templates that share
// it.
void BuildEnemyManager(fl::Scene& scene, const fl::ContentReader& c, bool& ok) {
  std::vector<std::string> names;
  BodyCache bodies;
  std::map<std::string, std::shared_ptr<const AnimatorStates>> animators;
  for (const fl::ContentReader& t : c.Array("enemyTemplates")) {
    auto data = std::make_shared<EnemyTemplate>();
    data->name = t.RequireString("name");
    const std::string animator = t.String("animator", "Enemy");
    // A reference into the map, so an animator named by several templates is read once.
    auto& states = animators[animator];
    if (!states) states = LoadAnimator(animator);
    data->animator = states;
    data->canPunch = t.Bool("canPunch", false);
    data->labelHeight = t.Float("labelHeight", data->labelHeight);
    data->labelScale = t.Float("labelScale", data->labelScale);
    data->labelFontSize = t.Int("labelFontSize", data->labelFontSize);
    data->labelColor = t.Color("labelColor", data->labelColor);
    if (!data->animator) ok = false;
    // The flag is tested before each list, so after one failure nothing more is loaded and the
    // break below leaves the template unregistered.
    if (ok) data->normal = LoadBodies(t, "normal", bodies, ok);
    if (ok) data->bosses = LoadBodies(t, "bosses", bodies, ok);
    if (!ok || !c.Ok()) break;
    // The lambda shares ownership of data, which must outlive this function because enemies are
    // built whenever the template is asked for.
    fl::Templates::Register(data->name, [data](fl::Scene& s, fl::Transform* parent) -> fl::SceneObject& {
      return BuildEnemy(s, parent, data);
    });
    names.push_back(data->name);
  }
  const fl::ContentReader q = c.Child("enemyManager");
  fl::SceneObject& object = scene.CreateObject("Enemy Manager");
  auto& manager = object.AddComponent<EnemyManager>();
  manager.enemyHealthCurve = q.RequireCurve("enemyHealthCurve");
  manager.enemyPowerCurve = q.RequireCurve("enemyPowerCurve");
  manager.enemyDelayCurve = q.RequireCurve("enemyDelayCurve");
  manager.distBetweenEnemies = q.RequireFloat("distBetweenEnemies");
  manager.distBetweenPlayerAndEnemy = q.RequireFloat("distBetweenPlayerAndEnemy");
  manager.visibleEnemyNumber = q.RequireInt("visibleEnemyNumber");
  // An explicit list decides which templates are used and in what order. Without the field, the
  // templates registered above serve in file order; an empty list counts as given and stays empty.
  for (const fl::ContentReader& e : q.Array("enemyPrefabs"))
    manager.enemyPrefabs.push_back(e.RequireString("name"));
  if (!q.Has("enemyPrefabs")) manager.enemyPrefabs = names;
}

void BuildCameraRig(fl::Scene& scene, const fl::ContentReader& c) {
  const fl::ContentReader r = c.Child("camera");
  fl::SceneObject& rig = scene.CreateObject("Camera Rig");
  auto& follow = rig.AddComponent<CameraController>();
  // The component's own value is the fallback, so its default applies when the content is silent.
  // The shake settings below work the same way.
  follow.smoothing = r.Float("smoothing", follow.smoothing);
  follow.followOffset = r.RequireVec3("followOffset");

  // The scene's main camera rides on the rig; the shake moves it about its place there.
  fl::Camera* camera = nullptr;
  for (fl::Camera* cam : scene.FindComponents<fl::Camera>(true))
    if (cam->IsMain()) {
      camera = cam;
      break;
    }
  // The first camera marked as main is reused with its settings; only without one is a new camera
  // made and marked.
  fl::SceneObject* cameraObject = camera ? &camera->Owner() : &scene.CreateObject("Main Camera");
  if (!camera) {
    camera = &cameraObject->AddComponent<fl::Camera>();
    camera->SetMain(true);
  }
  cameraObject->GetTransform().SetParent(&rig.GetTransform(), false);
  // The camera's earlier local pose is overwritten, so its placement comes from the rig alone.
  cameraObject->GetTransform().SetLocalPosition(fl::Vec3(0.0f));
  cameraObject->GetTransform().SetLocalRotation(fl::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Set only when given, so that a reused camera otherwise keeps its own angle.
  if (r.Has("fieldOfView")) camera->SetFieldOfView(r.Float("fieldOfView"));

  const fl::ContentReader s = r.Child("shake");
  auto& shake = cameraObject->AddComponent<CameraShake>();
  // Takes the camera's object, not the rig: the rig follows while the shake moves the child, and
  // the two do not overwrite each other.
  shake.camTransform = cameraObject;
  shake.shakeDuration = s.Float("shakeDuration", shake.shakeDuration);
  shake.playerHitShakeAmount = s.Float("playerHitShakeAmount", shake.playerHitShakeAmount);
  shake.enemyHitShakeAmount = s.Float("enemyHitShakeAmount", shake.enemyHitShakeAmount);
  shake.decreaseFactor = s.Float("decreaseFactor", shake.decreaseFactor);
}

}  // namespace

// Runs the stages in order and skips the rest once ok is cleared. Bad fields do not throw, so the
// reader is asked for its error after the stages, when some objects may already be in the scene.
// Without a current engine a failure is only logged.
void BuildCombat(fl::Scene& scene) {
  auto json = Load("Combat");
  bool ok = json.has_value();
  if (ok) {
    const fl::ContentReader c("Combat.json", std::move(*json));
    BuildPlayer(scene, c.Child("player"), ok);
    if (ok) BuildEnemyManager(scene, c, ok);
    if (ok) BuildCameraRig(scene, c);
    if (!c.Ok()) ok = Fail(c.Error());
  }
  // Malformed fight content stops the run with the message already logged.
  if (!ok && fl::Engine::HasCurrent()) fl::Engine::Current().QuitWithError();
}
