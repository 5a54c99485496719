/*
 * Runs animators on a headless engine with a fixed frame time, so that a number of frames stands
 * for an exact stretch of animation time. Clips are built in code or read from JSON and given to
 * an Animator as states; each RunFrame then advances the current state, poses the bones of a
 * Skeleton and sends due clip events as messages, which MessageLog records with their frame. Later
 * tests check the JSON readers by the file and field their errors name, and then the authored
 * characters. AnimationLibrary keeps loaded clips between tests, so the fixtures that use it clear
 * it before and after.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationLibrary.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Rotation.h"
#include "platform/render/Shape.h"
#include "tests/platform/TempFolder.h"

using namespace fl;

namespace {

// Records the messages its object receives, with the frame they came in.
class MessageLog : public Component {
 public:
  struct Entry {
    std::string name;
    long long frame;
  };
  // Stores the clock's frame count at delivery, which is 1 during the first RunFrame of a new
  // engine.
  bool OnMessage(std::string_view operation) override {
    entries.push_back(
        {std::string(operation), static_cast<long long>(GetScene().GetEngine().GetClock().FrameCount())});
    // Called after the entry is stored, so a message whose handler switches the animator's state
    // is still in the log.
    if (onMessage) onMessage(operation);
    return true;
  }
  // Gives one frame number per message, so a message received twice in one frame appears twice,
  // and a name that was not received gives an empty list.
  std::vector<long long> FramesOf(std::string_view name) const {
    std::vector<long long> out;
    for (const auto& e : entries)
      if (e.name == name) out.push_back(e.frame);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
  }
  std::vector<Entry> entries;
  std::function<void(std::string_view)> onMessage;
};

// The clip has no bone tracks, which is enough for tests of events and timing. Events are added in
// the order given, which need not be the order of their times.
std::shared_ptr<AnimationClip> MakeClip(float length, bool loops,
                                        std::vector<std::pair<float, std::string>> events = {}) {
  auto clip = std::make_shared<AnimationClip>("clip", length, loops);
  for (auto& [t, name] : events) clip->AddEvent(t, name);
  return clip;
}

// A clip that holds the right upper arm at one Euler rotation.
std::shared_ptr<AnimationClip> HoldArm(Vec3 euler, float length = 1.0f, bool loops = true) {
  auto clip = std::make_shared<AnimationClip>("hold", length, loops);
  // Equal keys at both ends keep the rotation constant over the clip, so a measured angle depends
  // on the blend and not on the clip time.
  clip->SetRotationKeys(HumanBone::RightUpperArm, {{0.0f, euler}, {length, euler}});
  return clip;
}

// The angle is in degrees, between the bone's local rotation and the given Euler rotation.
float AngleToEuler(const Transform& t, Vec3 euler) {
  return AngleBetween(t.LocalRotation(), QuatFromEuler(euler));
}

// ---------------------------------------------------------------- events

struct EventCase {
  // Shown in failure messages only. It holds spaces and punctuation, which a test name may not, so
  // the tests are named by index instead.
  const char* label;
  double frameTime;
  float length;
  bool loops;
  float eventTime;
  int frames;
  std::vector<long long> expectedFrames;
};

class AnimationEvents : public ::testing::TestWithParam<EventCase> {};

// Frame n covers the animation time from (n - 1) to n times the frame time, and an event fires in
// the frame whose span contains it. With frames of 1/60 s an event at 0.26 s fires in frame 16,
// because frame 15 ends at 0.25 s and frame 16 at about 0.267 s.
TEST_P(AnimationEvents, FireOncePerPassAtTheirTime) {
  const EventCase& c = GetParam();
  HeadlessBackend backend(c.frameTime);
  Engine engine(backend);
  SceneObject& o = engine.CurrentScene().CreateObject("fighter");
  auto& log = o.AddComponent<MessageLog>();
  auto& animator = o.AddComponent<Animator>();
  animator.AddState({"S", MakeClip(c.length, c.loops, {{c.eventTime, "Hit"}})});
  for (int i = 0; i < c.frames; ++i) engine.RunFrame();
  EXPECT_EQ(log.FramesOf("Hit"), c.expectedFrames) << c.label;
}

// In a loop the event comes again one clip length later: with 0.1 s frames, 0.35, 0.85, 1.35 and
// 1.85 s fall in frames 4, 9, 14 and 19. In the seam case 0.55 s lies between 0.48 and 0.64 s, so
// the second hit is in frame 4. A loop of 0.005 s passes more than three times in one frame of
// 1/60 s, yet its event fires once per frame.
INSTANTIATE_TEST_SUITE_P(
    Animation, AnimationEvents,
    ::testing::Values(
        EventCase{"inside one frame", 1.0 / 60, 1.0f, false, 0.26f, 120, {16}},
        EventCase{"stepped over by a long frame", 0.1, 1.0f, false, 0.25f, 20, {3}},
        EventCase{"at the start", 1.0 / 60, 1.0f, false, 0.0f, 30, {1}},
        EventCase{"at the end of a clip that holds", 0.1, 1.0f, false, 1.0f, 30, {10}},
        EventCase{"every loop", 0.1, 0.5f, true, 0.35f, 20, {4, 9, 14, 19}},
        EventCase{"across the loop seam", 0.16, 0.5f, true, 0.05f, 10, {1, 4, 7, 10}},
        EventCase{"looping clip shorter than a frame: once per frame",
                  1.0 / 60,
                  0.005f,
                  true,
                  0.002f,
                  5,
                  {1, 2, 3, 4, 5}},
        EventCase{"one-shot clip shorter than a frame: once", 1.0 / 60, 0.005f, false, 0.004f, 10, {1}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

class AnimationEventOrder : public ::testing::Test {
 protected:
  // Declared before the engine, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  HeadlessBackend backend{1.0 / 60};
  Engine engine{backend};
};

// A single step of 0.2 s covers all three events. They are added as B, A, C and must come sorted
// by time, with B before C because equal times keep the order in which they were added.
TEST_F(AnimationEventOrder, EventsOfOneStepFireInClipOrder) {
  backend.SetFrameTime(0.2);
  SceneObject& o = engine.CurrentScene().CreateObject("fighter");
  auto& log = o.AddComponent<MessageLog>();
  auto& animator = o.AddComponent<Animator>();
  animator.AddState({"S", MakeClip(1.0f, false, {{0.15f, "B"}, {0.05f, "A"}, {0.15f, "C"}})});
  engine.RunFrame();
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"A", "B", "C"}));
}

// Both events are due in the same 0.2 s step. The handler of A plays T in the middle of the
// delivery, so B, which belongs to the state just left, must be dropped.
TEST_F(AnimationEventOrder, HandlerThatChangesStateDropsTheRestOfTheOldEvents) {
  backend.SetFrameTime(0.2);
  SceneObject& o = engine.CurrentScene().CreateObject("fighter");
  auto& log = o.AddComponent<MessageLog>();
  auto& animator = o.AddComponent<Animator>();
  animator.AddState({"S", MakeClip(1.0f, false, {{0.05f, "A"}, {0.1f, "B"}})});
  animator.AddState({"T", MakeClip(1.0f, false)});
  log.onMessage = [&](std::string_view name) {
    if (name == "A") animator.Play("T");
  };
  engine.RunFrame();
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(animator.CurrentStateName(), "T");
}

// After one frame of S the fade to T takes half of T's 1 s clip, or 30 frames. S would reach its
// event at 0.1 s within that fade but stays silent, while the event of T at 0.05 s fires although
// T is still fading in.
TEST_F(AnimationEventOrder, FadedOutStateFiresNoEvents) {
  SceneObject& o = engine.CurrentScene().CreateObject("fighter");
  auto& log = o.AddComponent<MessageLog>();
  auto& animator = o.AddComponent<Animator>();
  animator.AddState({"S", MakeClip(1.0f, false, {{0.1f, "Old"}})});
  animator.AddState({"T", MakeClip(1.0f, false, {{0.05f, "New"}})});
  engine.RunFrame();
  animator.CrossFade("T", 0.5f);
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"New"}));
}

// ---------------------------------------------------------------- states and poses

class AnimationStates : public ::testing::Test {
 protected:
  // Builds the bones before the animator is added. The object belongs to the engine's scene, so
  // the three pointers are good for as long as that scene lives.
  void SetUp() override {
    SceneObject& o = engine.CurrentScene().CreateObject("fighter");
    skeleton = &o.AddComponent<Skeleton>();
    skeleton->Build();
    log = &o.AddComponent<MessageLog>();
    animator = &o.AddComponent<Animator>();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
  // The bone that HoldArm turns, so its angle shows which state is in effect or how far a blend
  // has come.
  Transform& Arm() { return *skeleton->Bone(HumanBone::RightUpperArm); }
  HeadlessBackend backend{1.0 / 60};
  Engine engine{backend};
  Skeleton* skeleton = nullptr;
  MessageLog* log = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimationStates, CrossFadeBlendsFromTheShownPoseToTheTargetPose) {
  animator->AddState({"Down", HoldArm({0.0f, 0.0f, 0.0f})});
  animator->AddState({"Forward", HoldArm({-90.0f, 0.0f, 0.0f})});
  Run(2);
  EXPECT_EQ(animator->CurrentStateName(), "Down");
  EXPECT_LT(AngleToEuler(Arm(), {0, 0, 0}), 0.1f);

  ASSERT_TRUE(animator->CrossFade("Forward", 0.25f));  // a quarter of the 1 s clip: 15 frames
  // The target counts as the current state from the call on, not from the end of the fade.
  EXPECT_EQ(animator->CurrentStateName(), "Forward");
  EXPECT_TRUE(animator->IsInTransition());
  Run(1);
  EXPECT_LT(AngleToEuler(Arm(), {0, 0, 0}), 5.0f) << "the fade starts at the pose shown";
  Run(6);
  // Seven of the 15 frames have run. The bounds are wide so that they hold for an eased blend as
  // well as a straight one.
  const float halfway = AngleToEuler(Arm(), {-90, 0, 0});
  EXPECT_GT(halfway, 10.0f);
  EXPECT_LT(halfway, 80.0f);
  EXPECT_TRUE(animator->IsInTransition());
  // Brings the total to 16 frames, one more than the fade needs.
  Run(9);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_LT(AngleToEuler(Arm(), {-90, 0, 0}), 0.1f);
}

// Interrupts a fade of 30 frames after 15. The new fade must start from the mixed pose on screen;
// starting from the full Forward pose would make the arm jump.
TEST_F(AnimationStates, CrossFadeDuringAFadeStartsFromTheBlendedPose) {
  animator->AddState({"Down", HoldArm({0.0f, 0.0f, 0.0f})});
  animator->AddState({"Forward", HoldArm({-90.0f, 0.0f, 0.0f})});
  Run(1);
  animator->CrossFade("Forward", 0.5f);
  Run(15);
  const Quat blended = Arm().LocalRotation();
  animator->CrossFade("Down", 0.5f);
  AnimationClip::Pose pose;
  animator->CurrentPose(pose);
  // Pose rotations are relative to the rest pose, so the rest rotation is multiplied in front to
  // get the bone's local rotation. No frame runs between the two calls, so the pose must match
  // what was shown before the second CrossFade.
  EXPECT_LT(AngleBetween(skeleton->RestRotation(HumanBone::RightUpperArm) *
                             pose.rotation[Index(HumanBone::RightUpperArm)],
                         blended),
            0.5f);
  Run(31);
  EXPECT_LT(AngleToEuler(Arm(), {0, 0, 0}), 0.1f);
}

// Hold has no track for the head. The head must go back to its rest rotation in the first frame
// after the switch and not keep the 30 degrees that Lift gave it.
TEST_F(AnimationStates, BonesWithoutATrackReturnToRest) {
  auto lift = std::make_shared<AnimationClip>("lift", 1.0f, true);
  lift->SetRotationKeys(HumanBone::Head, {{0.0f, {30, 0, 0}}});
  animator->AddState({"Lift", lift});
  animator->AddState({"Hold", HoldArm({-90, 0, 0})});
  Run(2);
  EXPECT_LT(AngleToEuler(*skeleton->Bone(HumanBone::Head), {30, 0, 0}), 0.1f);
  animator->Play("Hold");
  Run(1);
  EXPECT_LT(
      AngleBetween(skeleton->Bone(HumanBone::Head)->LocalRotation(), skeleton->RestRotation(HumanBone::Head)),
      0.1f);
}

// Normalized time is the time played divided by the clip length, and it does not wrap: 90 frames
// are 1.5 s, so a 1 s clip stands at 1.5 whether it loops or not.
TEST_F(AnimationStates, NormalizedTimeCountsLoopsAndRunsPastTheEndOfAOneShot) {
  animator->AddState({"Once", HoldArm({0, 0, 0}, 1.0f, false)});
  animator->AddState({"Loop", HoldArm({0, 0, 0}, 1.0f, true)});
  animator->AddState({"Fast", HoldArm({0, 0, 0}, 1.0f, true), 2.0f});
  animator->Play("Once");
  Run(30);
  EXPECT_NEAR(animator->NormalizedTime(), 0.5f, 1e-3f);
  Run(60);
  EXPECT_NEAR(animator->NormalizedTime(), 1.5f, 1e-3f) << "a one-shot without a return state keeps counting";
  EXPECT_EQ(animator->CurrentStateName(), "Once");

  animator->Play("Loop");
  Run(90);
  EXPECT_NEAR(animator->NormalizedTime(), 1.5f, 1e-3f);
  // Starts a quarter of the way in. The state runs at speed 2, so 15 frames (0.25 s) add 0.5 and
  // give 0.75.
  animator->Play("Fast", 0.25f);
  Run(15);
  EXPECT_NEAR(animator->NormalizedTime(), 0.75f, 1e-3f);
  // The animator's speed multiplies the state's own: 0.5 times 2 is normal speed, so 30 frames add
  // 0.5 and give 1.25.
  animator->SetSpeed(0.5f);
  Run(30);
  EXPECT_NEAR(animator->NormalizedTime(), 1.25f, 1e-3f);
  engine.GetClock().SetTimeScale(0.0f);
  Run(10);
  EXPECT_NEAR(animator->NormalizedTime(), 1.25f, 1e-3f) << "a stopped game clock stops the animation";
}

TEST_F(AnimationStates, OneShotReturnsToItsStateByItself) {
  animator->AddState({"Idle", HoldArm({0, 0, 0}, 2.0f, true)});
  // After the clip come the speed, the state to return to and the length of that fade as a
  // fraction of the target clip. The punch lasts 0.5 s, or 30 frames, so it is still current after
  // 29 and has given way to Idle after 31.
  animator->AddState({"Punch", HoldArm({-90, 0, 0}, 0.5f, false), 1.0f, "Idle", 0.1f});
  animator->Play("Punch");
  Run(29);
  EXPECT_EQ(animator->CurrentStateName(), "Punch");
  Run(2);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_TRUE(animator->IsInTransition());
  Run(13);  // 0.1 of the 2 s idle clip is 12 frames
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_LT(AngleToEuler(Arm(), {0, 0, 0}), 0.1f);
}

// A request for a state that does not exist returns false, logs the name and leaves the current
// state running.
TEST_F(AnimationStates, UnknownStateChangesNothing) {
  LogCapture capture;
  animator->AddState({"Idle", HoldArm({0, 0, 0})});
  Run(3);
  EXPECT_FALSE(animator->CrossFade("Nope", 0.1f));
  EXPECT_FALSE(animator->Play("Nope"));
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_TRUE(capture.Contains("Nope"));
}

// A disabled animator leaves the system's count and its time stands still; the comparison is exact
// because nothing may add to it. Enabling it does not resume Run but starts the default state,
// here the first one added.
TEST_F(AnimationStates, SwitchedOffAnimatorStopsAndRestartsItsDefaultState) {
  animator->AddState({"Idle", MakeClip(1.0f, true)});
  animator->AddState({"Run", MakeClip(1.0f, true)});
  animator->Play("Run");
  Run(10);
  animator->SetEnabled(false);
  EXPECT_EQ(AnimationSystem::AnimatorCount(engine), 0);
  const float before = animator->NormalizedTime();
  Run(10);
  EXPECT_EQ(animator->NormalizedTime(), before);
  animator->SetEnabled(true);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// The hips offset is added to the rest position and does not replace it, so a skeleton of another
// height would crouch by the same amount.
TEST_F(AnimationStates, HipsOffsetMovesTheHips) {
  auto crouch = std::make_shared<AnimationClip>("crouch", 1.0f, true);
  crouch->SetHipsOffsetKeys({{0.0f, {0, -0.2f, 0}}});
  animator->AddState({"Crouch", crouch});
  Run(1);
  const Vec3 p = skeleton->Bone(HumanBone::Hips)->LocalPosition();
  EXPECT_NEAR(p.y, skeleton->RestPosition(HumanBone::Hips).y - 0.2f, 1e-5f);
}

// ---------------------------------------------------------------- clips from JSON

TEST(AnimationClipCurves, PassThroughKeysWithoutOvershoot) {
  // The middle key at 60 degrees is the peak. A smooth curve through the keys could swing past it,
  // so samples 0.01 s apart are checked against 60 degrees with a little room for rounding. The
  // spine has no track and must sample as no rotation.
  AnimationClip clip("c", 1.0f, false);
  clip.SetRotationKeys(HumanBone::Head, {{0.0f, {0, 0, 0}}, {0.4f, {60, 0, 0}}, {1.0f, {0, 0, 0}}});
  EXPECT_LT(AngleBetween(clip.SampleRotation(HumanBone::Head, 0.4f), QuatFromEuler(60, 0, 0)), 1e-3f);
  for (float t = 0.0f; t <= 1.0f; t += 0.01f)
    EXPECT_LE(AngleBetween(clip.SampleRotation(HumanBone::Head, t), Quat(1, 0, 0, 0)), 60.001f) << t;
  EXPECT_LT(AngleBetween(clip.SampleRotation(HumanBone::Spine, 0.5f), Quat(1, 0, 0, 0)), 1e-4f);
}

struct JsonErrorCase {
  const char* json;
  const char* expected;
};

class AnimationClipJson : public ::testing::TestWithParam<JsonErrorCase> {};

// The texts are valid JSON with faulty content, since the parse happens outside the reader. One
// fault makes the whole list come back empty, and the error must hold both the file name passed in
// and the expected text.
TEST_P(AnimationClipJson, ErrorNamesFileAndField) {
  std::string error;
  auto clips = AnimationClip::ListFromJson(nlohmann::json::parse(GetParam().json), "Animations/Bad.json",
                                           "Bad", &error);
  EXPECT_FALSE(clips);
  EXPECT_NE(error.find("Animations/Bad.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// The cases show the rules of the format. Pose times must rise strictly, so 0.5 after 0.5 is
// refused, and must lie within a given length, so 0.8 is refused for a length of 0.5. The length
// may be left out when there are poses but not when there are only events. Inside a clip set the
// field path starts with the clip's index, and a clip needs a name.
INSTANTIATE_TEST_SUITE_P(
    Animation, AnimationClipJson,
    ::testing::Values(
        JsonErrorCase{R"({"poses": [{"time": "x"}]})", R"(field "poses[0].time": expected a number)"},
        JsonErrorCase{R"({"poses": [{"bones": {}}]})", R"(field "poses[0].time": missing)"},
        JsonErrorCase{R"({"poses": [{"time": 0, "bones": {"Tail": [0, 0, 0]}}]})",
                      R"(field "poses[0].bones.Tail": expected a humanoid bone)"},
        JsonErrorCase{R"({"poses": [{"time": 0, "bones": {"Head": [0, 0]}}]})",
                      R"(field "poses[0].bones.Head": expected a vector)"},
        JsonErrorCase{R"({"poses": [{"time": 0, "bones": [1]}]})",
                      R"(field "poses[0].bones": expected an object)"},
        JsonErrorCase{R"({"poses": [{"time": 0.5}, {"time": 0.5}]})",
                      R"(field "poses[1].time": expected a time after)"},
        JsonErrorCase{R"({"length": -1, "poses": [{"time": 0}]})",
                      R"(field "length": expected a positive number)"},
        JsonErrorCase{R"({"length": 0.5, "poses": [{"time": 0}, {"time": 0.8}]})",
                      R"(field "poses[1].time": expected a time within)"},
        JsonErrorCase{R"({"poses": [{"time": 0, "hips": [0, 1]}]})", R"(field "poses[0].hips")"},
        JsonErrorCase{R"({"events": [{"time": 0.1, "name": "Hit"}]})", R"(field "length": missing)"},
        JsonErrorCase{R"({"length": 1, "events": [{"time": 2, "name": "Hit"}]})",
                      R"(field "events[0].time")"},
        JsonErrorCase{R"({"length": 1, "events": [{"time": 0.5}]})", R"(field "events[0].name": missing)"},
        JsonErrorCase{R"({"length": 1, "loop": "yes"})", R"(field "loop": expected a boolean)"},
        JsonErrorCase{R"({"clips": [{"length": 1}]})", R"(field "clips[0].name": missing)"},
        JsonErrorCase{R"({"clips": [{"name": "A", "length": 1, "poses": [{"time": 2}]}]})",
                      R"(field "clips[0].poses[0].time")"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

class AnimationLibraryFiles : public ::testing::Test {
 protected:
  // The library is cleared as well as pointed at the new folder, because a clip kept under the
  // same name from earlier would be returned without reading the file.
  void SetUp() override {
    std::filesystem::create_directories(content / "Animations");
    Resources::SetContentFolder(content.Path());
    AnimationLibrary::Clear();
  }
  void TearDown() override {
    Resources::SetContentFolder({});
    AnimationLibrary::Clear();
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the library reads it.
    std::ofstream(content / ("Animations/" + name + ".json")) << text;
  }
  test::TempFolder content;
};

// Wave gives no length, so it takes 0.5 s from its last pose. A name with a slash picks one clip
// from a set: "Set/B" is clip B in Set.json. The second request for Wave must return the same
// pointer and not a clip read again.
TEST_F(AnimationLibraryFiles, LoadsSingleClipsAndClipSetsOnceByName) {
  Write("Wave",
        R"({"loop": true, "poses": [{"time": 0, "bones": {"RightUpperArm": [0, 0, 90]}}, {"time": 0.5}]})");
  Write(
      "Set",
      R"({"clips": [{"name": "A", "length": 0.2}, {"name": "B", "length": 0.3, "events": [{"time": 0.1, "name": "Hit"}]}]})");
  auto wave = AnimationLibrary::Get("Wave");
  ASSERT_TRUE(wave);
  EXPECT_TRUE(wave->Loops());
  EXPECT_FLOAT_EQ(wave->Length(), 0.5f);
  EXPECT_EQ(AnimationLibrary::Get("Wave"), wave) << "kept after the first load";
  auto b = AnimationLibrary::Get("Set/B");
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->Length(), 0.3f);
  ASSERT_EQ(b->Events().size(), 1u);
  EXPECT_TRUE(AnimationLibrary::Has("Set/A"));
}

// A missing file, a faulty field and a clip from a set that was not written each give null and one
// logged error, hence the count of 3. The error argument is optional, as the last call shows.
TEST_F(AnimationLibraryFiles, MissingOrBrokenClipIsNullAndLogged) {
  Write("Broken", R"({"poses": [{"time": "soon"}]})");
  LogCapture capture;
  std::string error;
  EXPECT_FALSE(AnimationLibrary::Get("Nothing", &error));
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
  EXPECT_FALSE(AnimationLibrary::Get("Broken", &error));
  EXPECT_NE(error.find(R"(Animations/Broken.json: field "poses[0].time")"), std::string::npos) << error;
  EXPECT_FALSE(AnimationLibrary::Get("Set/Missing"));
  EXPECT_EQ(capture.Count(LogLevel::Error), 3);
}

// ---------------------------------------------------------------- the authored content

class AnimationContent : public ::testing::Test {
 protected:
  // Sets no content folder, so these tests read the authored clips and bodies from the default
  // place.
  void SetUp() override { AnimationLibrary::Clear(); }
  void TearDown() override { AnimationLibrary::Clear(); }
  HeadlessBackend backend{1.0 / 60};
  Engine engine{backend};
};

// Plays the strikes one after another on one animator, each started as soon as Idle is current
// again. The log is cleared in between, so the single Hit is counted per strike.
TEST_F(AnimationContent, EveryStrikeStateHitsOnceAndReturnsToIdle) {
  auto body = CharacterBody::Load("Fighter", nullptr);
  ASSERT_TRUE(body);
  Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *body);
  auto& log = skeleton.Owner().AddComponent<MessageLog>();
  auto& animator = skeleton.Owner().AddComponent<Animator>();
  std::string error;
  ASSERT_TRUE(animator.LoadStates("Fighter", &error)) << error;
  EXPECT_EQ(animator.DefaultState(), "Idle");
  for (const char* state : {"RightPunch1", "RightPunch2", "LeftPunch1", "LeftPunch2", "RightKick1",
                            "RightKick2", "LeftKick1", "LeftKick2"}) {
    SCOPED_TRACE(state);
    log.entries.clear();
    ASSERT_TRUE(animator.CrossFade(state, 0.1f));
    int frames = 0;
    // The limit of 120 frames, or 2 s, ends the loop when a strike fails to return to Idle; the
    // checks after it then report the failure.
    while (animator.CurrentStateName() == state && frames < 120) {
      engine.RunFrame();
      ++frames;
    }
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_LT(frames, 60) << "a strike lasts under a second";
    EXPECT_EQ(log.FramesOf("Hit").size(), 1u);
  }
  for (const char* state : {"Idle", "Run", "Die"}) {
    ASSERT_TRUE(animator.HasState(state)) << state;
    // Idle and Run must loop and Die must not. The conversion to std::string makes this a
    // comparison of text and not of pointers.
    EXPECT_EQ(animator.FindState(state)->clip->Loops(), std::string(state) != "Die") << state;
  }
}

// Both bodies are built in the same scene, so the shapes are counted below each skeleton's own
// object, one for every authored part. The heights catch a rig that is badly scaled or does not
// stand on the ground: the head above 1.4 and the left foot between -0.05 and 0.15.
TEST_F(AnimationContent, BodiesBuildASkeletonWithShapedParts) {
  for (const char* name : {"Fighter", "Brute"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto body = CharacterBody::Load(name, &error);
    ASSERT_TRUE(body) << error;
    Skeleton& skeleton = BuildCharacter(engine.CurrentScene(), nullptr, *body);
    EXPECT_EQ(skeleton.Owner().Name(), name);
    EXPECT_EQ(skeleton.BoneCount(), kHumanBoneCount);
    const auto shapes = skeleton.Owner().GetComponentsInChildren<Shape>();
    EXPECT_EQ(shapes.size(), body->parts.size());
    const float headTop = skeleton.Bone(HumanBone::Head)->Position().y;
    EXPECT_GT(headTop, 1.4f);
    EXPECT_LT(skeleton.Bone(HumanBone::LeftFoot)->Position().y, 0.15f);
    EXPECT_GT(skeleton.Bone(HumanBone::LeftFoot)->Position().y, -0.05f);
  }
}

// ---------------------------------------------------------------- skeleton and bodies

TEST(AnimationSkeleton, BuildsTheHierarchyAndAdoptsAnExistingOne) {
  HeadlessBackend backend(1.0 / 60);
  Engine engine(backend);
  Skeleton& a = engine.CurrentScene().CreateObject("a").AddComponent<Skeleton>();
  a.Build();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone bone = HumanBoneAt(i);
    ASSERT_TRUE(a.Bone(bone));
    EXPECT_EQ(a.Bone(bone)->Owner().Name(), HumanBoneName(bone));
    const auto parent = HumanBoneParent(bone);
    // A bone without a parent in the table hangs directly on the skeleton's own transform.
    EXPECT_EQ(a.Bone(bone)->Parent(), parent ? a.Bone(*parent) : &a.GetTransform());
  }
  EXPECT_GT(a.Bone(HumanBone::RightHand)->Position().x, 0.1f) << "the right side is +x";
  a.Build();
  // The bones form one tree, so the object has a single child; a second set made by the repeated
  // Build would raise this to 2.
  EXPECT_EQ(a.GetTransform().ChildCount(), 1) << "building again reuses the bones";

  a.Bone(HumanBone::Head)->SetLocalEulerAngles({40, 0, 0});
  a.RestorePose();
  EXPECT_LT(AngleBetween(a.Bone(HumanBone::Head)->LocalRotation(), Quat(1, 0, 0, 0)), 1e-3f);

  // A second skeleton on the same object finds the bones already there. Adopt returns how many it
  // found, and both skeletons then point at the same transforms, so posing one moves the other.
  Skeleton& b = a.Owner().AddComponent<Skeleton>();
  EXPECT_EQ(b.Adopt(), kHumanBoneCount);
  EXPECT_EQ(b.Bone(HumanBone::LeftFoot), a.Bone(HumanBone::LeftFoot));
}

// Each text has one fault, which is why the rig cases still carry an empty "parts": without it,
// the missing list would be a second error.
TEST(AnimationSkeleton, BodyJsonErrorsNameTheField) {
  struct Case {
    const char* json;
    const char* expected;
  };
  for (const Case& c :
       {Case{R"({"parts": [{"name": "P", "bone": "Tail", "size": [1, 1, 1]}]})", R"(field "parts[0].bone")"},
        Case{R"({"parts": [{"name": "P", "bone": "Head", "primitive": "Blob", "size": [1, 1, 1]}]})",
             R"(field "parts[0].primitive")"},
        Case{R"({"parts": [{"name": "P", "bone": "Head"}]})", R"(field "parts[0].size": missing)"},
        Case{R"({"rig": {"bones": [{"bone": "Wing"}]}, "parts": []})", R"(field "rig.bones[0].bone")"},
        Case{R"({"rig": {"scale": 0}, "parts": []})", R"(field "rig.scale")"},
        Case{R"({"name": "B"})", R"(field "parts": missing)"}}) {
    std::string error;
    EXPECT_FALSE(CharacterBody::FromJson(nlohmann::json::parse(c.json), "Bodies/B.json", &error)) << c.json;
    // Joins file and field into one text, so the file name has to stand directly before the field
    // and not just somewhere in the message.
    EXPECT_NE(error.find(std::string("Bodies/B.json: ") + c.expected), std::string::npos) << error;
  }
}

}  // namespace
