/*
 * Runs an engine on a headless backend with a fixed frame time, so delayed calls and routines can
 * be checked by counting frames instead of waiting. Components post named calls with Invoke or
 * start coroutines with StartRoutine, and the tests note what ran in a list or as frame numbers.
 * Both kinds of work belong to the component's object and end with it. Game time follows the
 * clock's time scale and real time does not, which decides when each kind of wait is over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"

using namespace fl;

namespace {

// Invoke and StartRoutine are called on a component, so the tests need one that does nothing
// itself.
struct Host : Component {};

class SchedulerTest : public ::testing::Test {
 protected:
  // Members are built in the order written: the engine takes the backend, and the host is made in
  // the engine's scene. The frame time is 0.1 s.
  HeadlessBackend backend{0.1};
  Engine engine{backend};
  Host& host = engine.CurrentScene().CreateObject("host").AddComponent<Host>();
  std::vector<std::string> calls;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
};

TEST_F(SchedulerTest, DueCallsRunInDueOrderThenPostOrder) {
  // Posted first but due last, so running in posting order would fail. The other two are both due
  // by t = 0.2 and keep their posting order.
  host.Invoke("late", 0.25f, [&] { calls.push_back("late"); });
  host.Invoke("a", 0.15f, [&] { calls.push_back("a"); });
  host.Invoke("b", 0.15f, [&] { calls.push_back("b"); });
  Frames(1);  // t = 0.1
  EXPECT_TRUE(calls.empty());
  Frames(1);  // t = 0.2
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  Frames(1);  // t = 0.3
  EXPECT_EQ(calls.back(), "late");
  EXPECT_EQ(engine.GetScheduler().PendingCount(), 0);
}

TEST_F(SchedulerTest, CancelByNameAndAll) {
  host.Invoke("x", 0.1f, [&] { calls.push_back("x"); });
  // The same name may be pending twice; cancelling by name removes both calls and leaves "y"
  // alone.
  host.Invoke("x", 0.2f, [&] { calls.push_back("x2"); });
  host.Invoke("y", 0.1f, [&] { calls.push_back("y"); });
  EXPECT_TRUE(host.IsInvoking("x"));
  host.CancelInvoke("x");
  EXPECT_FALSE(host.IsInvoking("x"));
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"y"}));
  host.Invoke("z", 0.1f, [&] { calls.push_back("z"); });
  host.CancelAllInvokes();
  Frames(3);
  // Still the one call from before: "z" was cancelled and never ran.
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SchedulerTest, CallsAreDroppedWithTheirTarget) {
  host.Invoke("x", 0.15f, [&] { calls.push_back("x"); });
  // The host is gone after this, so the test looks only at the list and the scheduler from here
  // on.
  engine.CurrentScene().Destroy(host.Owner());
  Frames(5);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(engine.GetScheduler().PendingCount(), 0);
}

TEST_F(SchedulerTest, CallsRunOnGameTimeSoAStoppedClockHoldsThem) {
  engine.GetClock().SetTimeScale(0.0f);
  host.Invoke("x", 0.05f, [&] { calls.push_back("x"); });
  Frames(10);
  EXPECT_TRUE(calls.empty());
  EXPECT_FLOAT_EQ(engine.GetClock().FrameTime(), 0.0f);
  EXPECT_NEAR(engine.GetClock().RealFrameTime(), 0.1f, 1e-6);
  engine.GetClock().SetTimeScale(1.0f);
  // The delay did not shrink during the ten stopped frames; one frame of 0.1 s at normal speed now
  // covers the 0.05 s.
  Frames(1);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SchedulerTest, ZeroDelayCallPostedFromACallWaitsOneFrame) {
  // A call that keeps re-posting itself with no delay must not spin forever within a frame.
  std::function<void()> again = [&] {
    calls.push_back("tick");
    // Passes itself on by name, so the variable must outlive the frames run below. One tick a
    // frame gives 3 ticks in 3 frames.
    host.Invoke("again", 0.0f, again);
  };
  host.Invoke("again", 0.0f, again);
  Frames(3);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SchedulerTest, FrameTimeIsClampedBeforeScaling) {
  backend.SetFrameTime(2.0);
  engine.GetClock().SetTimeScale(0.5f);
  Frames(1);
  // The 2 s frame is first cut to 1/3 s and then halved to about 0.167 s. Scaling first would give
  // 1 s, cut to 1/3 s. The real frame time keeps the full 2 s.
  EXPECT_NEAR(engine.GetClock().FrameTime(), (1.0 / 3.0) * 0.5, 1e-6);
  EXPECT_NEAR(engine.GetClock().RealFrameTime(), 2.0, 1e-6);
  EXPECT_EQ(engine.GetClock().FrameCount(), 1);
}

// Leaves a mark at the start, after a timed wait and one frame later. The list is held by
// reference across the waits, so it must outlive the routine.
Routine Steps(std::vector<std::string>& out, bool real) {
  out.push_back("begin");
  if (real)
    co_await WaitRealSeconds(0.25f);
  else
    co_await WaitSeconds(0.25f);
  out.push_back("waited");
  co_await NextFrame();
  out.push_back("end");
}

TEST_F(SchedulerTest, RoutineWaitsOnGameOrRealTime) {
  struct Case {
    bool real;
    float timeScale;
    int framesToWait;  // frames after start until "waited" (frame time 0.1)
  };
  for (const Case& c :
       {Case{false, 1.0f, 3}, Case{true, 1.0f, 3}, Case{true, 0.0f, 3}, Case{false, 0.5f, 5}}) {
    SCOPED_TRACE(testing::Message() << "real=" << c.real << " scale=" << c.timeScale);
    calls.clear();
    engine.GetClock().SetTimeScale(c.timeScale);
    Frames(1);  // so the clock's frame time reflects the scale
    host.StartRoutine(Steps(calls, c.real));
    EXPECT_EQ(calls, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
    // Stops one frame short, so a wait that ends early is caught as well as one that ends late.
    Frames(c.framesToWait - 1);
    EXPECT_EQ(calls.size(), 1u);
    Frames(1);
    EXPECT_EQ(calls.size(), 2u);
    Frames(1);
    EXPECT_EQ(calls.back(), "end");
    EXPECT_EQ(engine.GetScheduler().RoutineCount(), 0);
  }
}

TEST_F(SchedulerTest, RoutineEndsWhenItsObjectIsDeactivatedOrRemoved) {
  host.StartRoutine(Steps(calls, false));
  // No frame runs between switching off and on, so the routine has to end at the switch itself and
  // not at the next frame's check.
  host.Owner().SetActive(false);
  host.Owner().SetActive(true);
  Frames(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin"}));

  calls.clear();
  host.StartRoutine(Steps(calls, false));
  host.SetEnabled(false);  // disabling the component alone does not stop it
  // Three frames for the wait and one for NextFrame give all three marks.
  Frames(4);
  EXPECT_EQ(calls.size(), 3u);

  calls.clear();
  host.SetEnabled(true);
  host.StartRoutine(Steps(calls, false));
  engine.CurrentScene().Destroy(host.Owner());
  Frames(10);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(engine.GetScheduler().RoutineCount(), 0);
}

TEST_F(SchedulerTest, RoutineOnInactiveObjectIsRefused) {
  LogCapture capture;
  host.Owner().SetActive(false);
  // The refusal is an id of 0 and one warning. The list stays empty, so creating the routine
  // object does not yet run its body.
  EXPECT_EQ(host.StartRoutine(Steps(calls, false)), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
}

}  // namespace

namespace {

// A component whose OnStart switches an object off, which makes the scheduler look at the
// owners of the routines it holds.
struct SwitchOffAtStart : Component {
  void OnStart() override { Owner().SetActive(false); }
};

TEST_F(SchedulerTest, RoutinesOfAnUnloadedSceneAreNeverLookedAtAgain) {
  engine.RegisterScene(0, "with routine", [this](Scene& s) { s.CreateObject("r").AddComponent<Host>(); });
  engine.RegisterScene(1, "switcher", [](Scene& s) { s.CreateObject("s").AddComponent<SwitchOffAtStart>(); });
  engine.LoadScene(0);
  Frames(1);
  // The fixture's host belongs to the scene that was replaced, so the new scene's own is looked
  // up.
  Host* h = engine.CurrentScene().FindComponent<Host>();
  ASSERT_NE(h, nullptr);
  h->StartRoutine(Steps(calls, false));
  engine.LoadScene(1);
  Frames(3);  // under the address sanitizer a stale owner pointer would be reported here
  EXPECT_EQ(calls, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(engine.GetScheduler().RoutineCount(), 0);
}

}  // namespace

namespace {

// Where in the frame a real-time wait begins.
enum class WaitBegins { Creation, Start, Update, DelayedCall, PostUpdate };

// Starts one real-time wait from the chosen step of the frame and notes the frame numbers
// at which it began and ended.
struct Waiter : Component {
  Waiter(WaitBegins w, float s) : where(w), seconds(s) {}
  WaitBegins where;
  float seconds;
  // Frame numbers are never negative, so -1 stands for "not yet" and the test loops until this
  // turns non-negative.
  long long began = -1;
  long long ended = -1;
  // Guards against the hooks that run again on later frames, which would otherwise start a second
  // wait and overwrite the numbers.
  bool startedOnce = false;

  Routine Wait() {
    began = Clock::Current().FrameCount();
    co_await WaitRealSeconds(seconds);
    ended = Clock::Current().FrameCount();
  }
  // Each hook passes its own step, and just the one matching the chosen step starts the wait.
  void Begin(WaitBegins step) {
    if (where != step || startedOnce) return;
    startedOnce = true;
    StartRoutine(Wait());
  }
  void OnCreate() override { Begin(WaitBegins::Creation); }
  void OnStart() override { Begin(WaitBegins::Start); }
  void OnUpdate() override {
    // No hook stands for a delayed call, so the update posts one without delay and the wait begins
    // when the scheduler runs it. The flag is set at posting, which is why the call starts the
    // routine directly: Begin would return at once.
    if (where == WaitBegins::DelayedCall && !startedOnce && !IsInvoking("begin")) {
      startedOnce = true;
      Invoke("begin", 0.0f, [this] { StartRoutine(Wait()); });
    }
    Begin(WaitBegins::Update);
  }
  void OnPostUpdate() override { Begin(WaitBegins::PostUpdate); }
};

// Made in a frame's update, so that its creation falls inside a frame.
struct WaiterMaker : Component {
  // Neither this nor the seconds has a default; the test sets both before the first frame that
  // updates the maker.
  WaitBegins where;
  float seconds;
  Waiter* made = nullptr;
  void OnUpdate() override {
    if (made) return;
    made = &GetScene().CreateObject("waiter").AddComponent<Waiter>(where, seconds);
  }
};

TEST(SchedulerExactFrames, RealTimeWaitEndsOnTheFirstFrameItHasFullyPassed) {
  struct Case {
    WaitBegins where;
    float seconds;
    // The seconds times 60, as in 0.25 s giving 15. The float 0.1 is slightly more than a tenth,
    // so a bare comparison with six summed frames could end the wait on frame 7; 6 is required.
    long long frames;  // at 60 frames a second
  };
  const Case cases[] = {
      {WaitBegins::Creation, 0.25f, 15},   {WaitBegins::Start, 0.25f, 15},
      {WaitBegins::Update, 0.25f, 15},     {WaitBegins::DelayedCall, 0.25f, 15},
      {WaitBegins::PostUpdate, 0.25f, 15}, {WaitBegins::Update, 0.1f, 6},
      {WaitBegins::DelayedCall, 0.5f, 30}, {WaitBegins::Start, 1.0f, 60},
      {WaitBegins::Creation, 0.1f, 6},     {WaitBegins::PostUpdate, 0.5f, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.where) << ", " << c.seconds << " s");
    // A new backend and engine for each case keep frame numbers and pending work from carrying
    // over.
    HeadlessBackend backend{1.0 / 60.0};
    Engine engine{backend};
    engine.RunFrame();
    engine.RunFrame();
    WaiterMaker& maker = engine.CurrentScene().CreateObject("maker").AddComponent<WaiterMaker>();
    maker.where = c.where;
    maker.seconds = c.seconds;
    // The longest wait is 60 frames, so 200 leaves ample room and still ends the loop when a wait
    // never finishes.
    for (int i = 0; i < 200 && !(maker.made && maker.made->ended >= 0); ++i) engine.RunFrame();
    ASSERT_NE(maker.made, nullptr);
    ASSERT_GE(maker.made->began, 0) << "the wait never began";
    ASSERT_GE(maker.made->ended, 0) << "the wait never ended";
    EXPECT_EQ(maker.made->ended - maker.made->began, c.frames);
  }
}

}  // namespace
