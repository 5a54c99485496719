/*
 * Builds a self-running showcase scene in code: a lit world with camera and ground, an animated
 * fighter, and a screen overlay with caption, money and gauges. The helpers at the top create
 * interface elements, and three larger functions each add one layer to the scene. Motion comes
 * from two components attached here, DemoFighterCycle on the fighter and DemoGauges on the canvas,
 * which are given pointers to the objects they drive. BuildDemo picks the scene by name.
 */
#include "scenes/DemoScene.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "scenes/DemoFighterCycle.h"
#include "scenes/DemoGauges.h"

namespace fl {

namespace {

constexpr Color kSkyTop{0.26f, 0.50f, 0.90f, 1.0f};
constexpr Color kSkyHorizon{0.88f, 0.92f, 0.98f, 1.0f};
constexpr Color kSkyBottom{0.58f, 0.62f, 0.70f, 1.0f};
constexpr Color kGroundColor{0.40f, 0.55f, 0.36f, 1.0f};
constexpr Color kMatColor{0.24f, 0.30f, 0.46f, 1.0f};
constexpr Color kPanelColor{0.07f, 0.09f, 0.16f, 0.78f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kPale{0.80f, 0.86f, 0.96f, 1.0f};
constexpr Color kGold{1.0f, 0.80f, 0.22f, 1.0f};

// Anchors are fractions of the parent with y running upwards, and offsets are added to them. Equal
// anchors give a fixed size: x offsets of -250 and -190 from the right edge make a box 60 wide.
// Differing anchors make the box stretch with its parent.
UiRect& Place(SceneObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
  auto& rect = object.AddComponent<UiRect>();
  rect.SetAnchors(anchorMin, anchorMax);
  rect.SetOffsets(offsetMin, offsetMax);
  return rect;
}

// Pointer catching is switched off because these images are for show and should not take input.
Image& AddImage(SceneObject& object, Color color, Image::ShapeHint shape = Image::ShapeHint::Rectangle,
                float radius = 0.0f) {
  auto& image = object.AddComponent<Image>();
  image.SetColor(color);
  image.SetShape(shape, radius);
  image.SetCatchesPointer(false);
  return image;
}

Text& AddText(SceneObject& object, std::string string, int size, Color color, Text::Alignment align) {
  auto& text = object.AddComponent<Text>();
  text.SetString(std::move(string));
  text.SetFontSize(size);
  text.SetColor(color);
  text.SetAlignment(align);
  return text;
}

void AddWorld(Scene& scene) {
  SceneObject& cameraObject = scene.CreateObject("Main Camera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.SetMain(true);
  camera.SetFieldOfView(34.0f);
  camera.SetClipPlanes(0.1f, 120.0f);
  // The same colour as the sky's horizon, so that background and sky agree.
  camera.SetBackgroundColor(kSkyHorizon);
  // Far enough back that the fighter fits between the caption and the panel.
  cameraObject.GetTransform().SetPosition({1.7f, 1.7f, 6.3f});
  cameraObject.GetTransform().LookAt({0.0f, 0.7f, 0.0f});

  // A gradient sky, and fog that melts the far ground into its horizon.
  SceneObject& environment = scene.CreateObject("Environment");
  auto& sky = environment.AddComponent<SkyMaterial>();
  sky.top = kSkyTop;
  sky.horizon = kSkyHorizon;
  sky.bottom = kSkyBottom;
  auto& lighting = environment.AddComponent<SceneLighting>();
  // The ground reaches 60 units from the origin. Its far edge is about 66 units from the camera at
  // z 6.3, beyond the fog's end at 60, so the edge does not show. A smaller ground or a later fog
  // end would uncover it.
  lighting.fogStart = 12.0f;
  lighting.fogEnd = 60.0f;

  SceneObject& ground = scene.CreateObject("Ground");
  auto& groundShape = ground.AddComponent<Shape>();
  groundShape.primitive = Shape::Primitive::Plane;
  groundShape.size = {120.0f, 1.0f, 120.0f};
  groundShape.material.baseColor = kGroundColor;
  groundShape.material.smoothness = 0.1f;
  groundShape.castsShadow = false;

  // A low round mat the fighter stands on.
  SceneObject& mat = scene.CreateObject("Mat");
  // Raised by half its 0.01 height, which keeps the top of the mat clear of the ground plane so
  // that the two do not flicker through each other.
  mat.GetTransform().SetPosition({0.0f, 0.005f, 0.0f});
  auto& matShape = mat.AddComponent<Shape>();
  matShape.primitive = Shape::Primitive::Cylinder;
  matShape.size = {2.0f, 0.01f, 2.0f};
  matShape.material.baseColor = kMatColor;
  matShape.material.smoothness = 0.2f;
  matShape.castsShadow = false;
}

// Returns null when the body has no such bone. DemoFighterCycle accepts that and uses the other
// fist, or shows no sparks when both are null.
ParticleEffect* AddFistBurst(Scene& scene, Skeleton& skeleton, HumanBone hand, const char* name) {
  Transform* bone = skeleton.Bone(hand);
  if (!bone) return nullptr;
  SceneObject& object = scene.CreateObject(name, bone);
  // At the glove; each burst is aimed the way the fighter faces.
  object.GetTransform().SetLocalPosition({0.0f, -0.06f, 0.0f});
  auto& effect = object.AddComponent<ParticleEffect>();
  effect.LoadSettings("HeavyHitSpark");
  return &effect;
}

// A missing body is logged and ends only this function, so the world and the overlay still appear.
void AddFighter(Scene& scene) {
  std::string error;
  const auto body = CharacterBody::Load("Fighter", &error);
  if (!body) {
    Log::Error("Demo: " + error + "; the fighter is left out");
    return;
  }
  Skeleton& skeleton = BuildCharacter(scene, nullptr, *body);
  SceneObject& fighter = skeleton.Owner();
  // Turned a little towards the camera.
  fighter.GetTransform().SetEulerAngles({0.0f, 12.0f, 0.0f});

  auto& animator = fighter.AddComponent<Animator>();
  animator.SetSkeleton(&skeleton);
  // A failure here is logged but the fighter stays in the scene, and the cycle is still attached.
  if (!animator.LoadStates("Fighter", &error)) Log::Error("Demo: " + error);

  // The cycle must share the Animator's object, because the "Hit" events of the strike clips are
  // delivered there.
  auto& cycle = fighter.AddComponent<DemoFighterCycle>();
  cycle.animator = &animator;
  cycle.voice = &fighter.AddComponent<AudioSource>();
  cycle.rightFistBurst = AddFistBurst(scene, skeleton, HumanBone::RightHand, "RightFistBurst");
  cycle.leftFistBurst = AddFistBurst(scene, skeleton, HumanBone::LeftHand, "LeftFistBurst");
}

// The sizes below are in units of the 720 by 1280 reference screen, which the scaler fits to the
// real one. Elements are anchored to the edge they belong to, so they stay there when the screen's
// shape differs.
void AddOverlay(Scene& scene) {
  SceneObject& canvasObject = scene.CreateObject("DemoCanvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.SetMode(Canvas::RenderMode::ScreenOverlay);
  auto& scaler = canvasObject.AddComponent<CanvasScaler>();
  scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetReferenceResolution({720.0f, 1280.0f});
  // Half-way between following the width and following the height, so neither alone sets the
  // scale.
  scaler.SetMatchFactor(0.5f);
  Transform& root = canvasObject.GetTransform();

  // The caption across the top, outlined and shadowed.
  SceneObject& caption = scene.CreateObject("Caption", &root);
  // Stretches across the top with 20 units free at each side; it is 130 high and starts 60 below
  // the edge.
  Place(caption, {0.0f, 1.0f}, {1.0f, 1.0f}, {20.0f, -190.0f}, {-20.0f, -60.0f});
  Text& captionText = AddText(caption, "FISTLINE", 96, kGold, Text::Alignment::MiddleCenter);
  captionText.SetWrap(false);
  auto& outline = caption.AddComponent<TextOutline>();
  outline.SetEffectColor({0.25f, 0.08f, 0.02f, 1.0f});
  outline.SetEffectDistance({3.0f, -3.0f});
  auto& shadow = caption.AddComponent<TextShadow>();
  shadow.SetEffectColor({0.0f, 0.0f, 0.0f, 0.55f});
  shadow.SetEffectDistance({6.0f, -8.0f});

  // Money in the top-right corner: a coin and its count.
  SceneObject& coin = scene.CreateObject("Coin", &root);
  // A 60 by 60 square whose right side is 190 from the screen edge. The count begins at 180, which
  // leaves a gap of 10 between them.
  Place(coin, {1.0f, 1.0f}, {1.0f, 1.0f}, {-250.0f, -260.0f}, {-190.0f, -200.0f});
  AddImage(coin, kWhite).SetSprite("coin");
  SceneObject& money = scene.CreateObject("Money", &root);
  Place(money, {1.0f, 1.0f}, {1.0f, 1.0f}, {-180.0f, -262.0f}, {-24.0f, -198.0f});
  AddText(money, "1,250", 44, kWhite, Text::Alignment::MiddleLeft).Owner().AddComponent<TextShadow>();

  // The panel along the bottom.
  SceneObject& panel = scene.CreateObject("Panel", &root);
  // Stretches along the bottom with 36 units free at each side, from 40 to 330 above the edge.
  // That makes it 290 high, and 648 wide on the reference screen.
  Place(panel, {0.0f, 0.0f}, {1.0f, 0.0f}, {36.0f, 40.0f}, {-36.0f, 330.0f});
  AddImage(panel, kPanelColor, Image::ShapeHint::RoundedRectangle, 32.0f);
  Transform& panelRoot = panel.GetTransform();

  SceneObject& title = scene.CreateObject("Title", &panelRoot);
  // The right offset of -200 keeps the text clear of the ring, whose left side is 180 from the
  // panel's edge. The body text, health track and health label use the same margin, so widening
  // the ring means changing all four.
  Place(title, {0.0f, 1.0f}, {1.0f, 1.0f}, {36.0f, -96.0f}, {-200.0f, -24.0f});
  AddText(title, "Round 1", 56, kWhite, Text::Alignment::MiddleLeft);

  SceneObject& body = scene.CreateObject("Body", &panelRoot);
  Place(body, {0.0f, 1.0f}, {1.0f, 1.0f}, {36.0f, -170.0f}, {-200.0f, -100.0f});
  AddText(body, "Every tap throws the next strike: four punches, then a kick.", 22, kPale,
          Text::Alignment::UpperLeft);

  // The health bar: a dark track with the fill over it.
  SceneObject& track = scene.CreateObject("HealthTrack", &panelRoot);
  Place(track, {0.0f, 0.0f}, {1.0f, 0.0f}, {36.0f, 40.0f}, {-200.0f, 84.0f});
  AddImage(track, {0.0f, 0.0f, 0.0f, 0.55f}, Image::ShapeHint::RoundedRectangle, 12.0f);
  SceneObject& fill = scene.CreateObject("HealthFill", &track.GetTransform());
  // Inset by 4 units on each side, so a dark rim of the track stays visible. The corner radius is
  // smaller than the track's, 9 against 12, to follow the inner curve.
  Place(fill, {0.0f, 0.0f}, {1.0f, 1.0f}, {4.0f, 4.0f}, {-4.0f, -4.0f});
  Image& healthBar = AddImage(fill, {0.30f, 0.85f, 0.35f, 1.0f}, Image::ShapeHint::RoundedRectangle, 9.0f);
  // The rectangle keeps its full width; DemoGauges changes only how much of it is drawn.
  healthBar.SetFill(Image::FillMethod::Horizontal);
  SceneObject& healthLabel = scene.CreateObject("HealthLabel", &panelRoot);
  Place(healthLabel, {0.0f, 0.0f}, {1.0f, 0.0f}, {36.0f, 88.0f}, {-200.0f, 124.0f});
  AddText(healthLabel, "HEALTH", 26, kPale, Text::Alignment::LowerLeft);

  // The cool-down ring on the right: a dim disc, the radial fill, a smaller disc over its
  // middle, and a fist in the hole.
  SceneObject& ring = scene.CreateObject("CooldownRing", &panelRoot);
  // Anchored to the middle of the panel's right side: 150 by 150, reaching 75 above and below the
  // centre.
  Place(ring, {1.0f, 0.5f}, {1.0f, 0.5f}, {-180.0f, -75.0f}, {-30.0f, 75.0f});
  AddImage(ring, {1.0f, 1.0f, 1.0f, 0.18f}, Image::ShapeHint::Circle);
  SceneObject& ringFill = scene.CreateObject("CooldownFill", &ring.GetTransform());
  Place(ringFill, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  Image& cooldown = AddImage(ringFill, {0.36f, 0.78f, 1.0f, 1.0f}, Image::ShapeHint::Circle);
  cooldown.SetFill(Image::FillMethod::Radial360);
  cooldown.SetFillOrigin(2);
  SceneObject& hole = scene.CreateObject("CooldownHole", &ring.GetTransform());
  // Inset by 18, which leaves a disc 114 across and a visible ring 18 thick. Its colour is opaque
  // because it has to hide the middle of the radial fill.
  Place(hole, {0.0f, 0.0f}, {1.0f, 1.0f}, {18.0f, 18.0f}, {-18.0f, -18.0f});
  AddImage(hole, {0.09f, 0.11f, 0.19f, 1.0f}, Image::ShapeHint::Circle);
  SceneObject& fist = scene.CreateObject("CooldownIcon", &ring.GetTransform());
  // An inset of 36 gives a 78 by 78 icon, well inside the hole.
  Place(fist, {0.0f, 0.0f}, {1.0f, 1.0f}, {36.0f, 36.0f}, {-36.0f, -36.0f});
  AddImage(fist, kWhite).SetSprite("fist");

  // Added last because it needs both images. It sits on the canvas object and holds plain
  // pointers, so the images must stay alive as long as it does.
  auto& gauges = canvasObject.AddComponent<DemoGauges>();
  gauges.cooldownRing = &cooldown;
  gauges.healthBar = &healthBar;
}

}  // namespace

// This check, DemoNameList and BuildDemo each use kPresentationDemo directly, so a further demo
// has to be added to all three.
bool IsDemoName(std::string_view name) { return name == kPresentationDemo; }

std::string DemoNameList() { return std::string(kPresentationDemo); }

// The three layers do not depend on one another; each creates its own objects in the scene.
void BuildDemoScene(Scene& scene) {
  AddWorld(scene);
  AddFighter(scene);
  AddOverlay(scene);
}

// Returns false for an unknown name and leaves the scene untouched, so the caller can report it.
bool BuildDemo(std::string_view name, Scene& scene) {
  if (name == kPresentationDemo) {
    BuildDemoScene(scene);
    return true;
  }
  return false;
}

}  // namespace fl
