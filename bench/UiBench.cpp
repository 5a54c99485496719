// Cost of the interface per frame for a HUD like the game's: ten texts (one of them a money
// counter that changes every frame) and a few images. Headless: the draw order, the text
// lines and every element's screen rectangle, as the renderer asks for them. With an
// offscreen GL context: the interface draw of the same HUD.
//
// Allocations are counted by replacing the global operator new in this program; the
// allocs_per_frame counter should read 0 once the layout caches are warm.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchWindow.h"
#include "platform/backend/gl/UiRenderer.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted
// correctly. Relaxed order is enough because only the total matters, not its order against other
// memory.
std::atomic<long long> g_allocations{0};
}  // namespace

// Every ordinary new in the program lands here, from any thread and any library code that uses it.
// Over-aligned types go through other overloads and are not counted.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single form, so an array counts as one allocation.
void* operator new[](std::size_t size) { return operator new(size); }
// The memory comes from malloc, so each matching delete has to be replaced too and give it back
// with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTexts = 10;

// The HUD: a scaled overlay canvas with a money counter, level caption, upgrade prices and
// labels, a progress bar and a few sprites; returns the money counter.
fl::Text* BuildHud(fl::Engine& engine) {
  fl::Scene& scene = engine.CurrentScene();
  fl::SceneObject& canvas = scene.CreateObject("HUD");
  canvas.AddComponent<fl::Canvas>();
  canvas.AddComponent<fl::UiRect>();
  auto& scaler = canvas.AddComponent<fl::CanvasScaler>();
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchFactor(0.5f);
  // Builds one HUD element under the canvas. Both anchors are the same point, so position and size
  // are given relative to a point, not to a stretched area.
  const auto child = [&](const char* name, fl::Vec2 anchor, fl::Vec2 position,
                         fl::Vec2 size) -> fl::SceneObject& {
    fl::SceneObject& o = scene.CreateObject(name);
    o.GetTransform().SetParent(&canvas.GetTransform(), false);
    auto& r = o.AddComponent<fl::UiRect>();
    r.SetAnchors(anchor, anchor);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
    return o;
  };
  const char* strings[kTexts] = {"$ 0",   "LEVEL 7", "Tap to punch!", "UPGRADE", "$ 1.2K",
                                 "POWER", "$ 800",   "SPEED",         "x2",      "BOSS"};
  const fl::Vec2 anchors[kTexts] = {{0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.0f}, {0.2f, 0.0f},
                                    {0.5f, 0.0f}, {0.5f, 0.0f}, {0.8f, 0.0f}, {0.8f, 0.0f}, {0.5f, 1.0f}};
  const fl::Vec2 positions[kTexts] = {{0, -80}, {0, -150}, {0, 0},   {0, 170}, {0, 120},
                                      {0, 170}, {0, 120},  {0, 170}, {0, 120}, {0, -220}};
  fl::Text* money = nullptr;
  // Index i picks one row from the three parallel tables above. Rows 0 and 1 are outlined and row
  // 2 uses best fit and a shadow, so the run covers the plain text path and the costlier ones. Row
  // 0 is the counter handed back to the caller.
  for (int i = 0; i < kTexts; ++i) {
    fl::SceneObject& o = child("Text", anchors[i], positions[i], {220, 60});
    auto& text = o.AddComponent<fl::Text>();
    text.SetString(strings[i]);
    text.SetFontSize(i == 0 ? 56 : 32);
    text.SetAlignment(fl::Text::Alignment::MiddleCenter);
    text.SetColor(fl::Color(1.0f, 0.95f, 0.8f, 1.0f));
    if (i == 0 || i == 1) o.AddComponent<fl::TextOutline>().SetEffectDistance({2, 2});
    if (i == 2) {
      text.SetBestFit(true);
      text.SetBestFitSizes(18, 40);
      o.AddComponent<fl::TextShadow>();
    }
    if (i == 0) money = &text;
  }
  auto& bar = child("Progress", {0.5f, 1.0f}, {0, -260}, {500, 30}).AddComponent<fl::Image>();
  bar.SetShape(fl::Image::ShapeHint::RoundedRectangle, 15.0f);
  bar.SetFill(fl::Image::FillMethod::Horizontal);
  bar.SetFillAmount(0.4f);
  child("Coin", {0.5f, 1.0f}, {-150, -80}, {60, 60}).AddComponent<fl::Image>().SetSprite("coin");
  auto& boost = child("Boost", {0.9f, 0.9f}, {0, 0}, {100, 100}).AddComponent<fl::Image>();
  boost.SetShape(fl::Image::ShapeHint::Circle);
  boost.SetFill(fl::Image::FillMethod::Radial360);
  boost.SetFillAmount(0.7f);
  // The anchors come out at 0.2, 0.5 and 0.8, the same columns as the upgrade labels and prices
  // above.
  for (int i = 0; i < 3; ++i)
    child("Button", {0.2f + 0.3f * static_cast<float>(i), 0.0f}, {0, 150}, {200, 130})
        .AddComponent<fl::Image>()
        .SetShape(fl::Image::ShapeHint::RoundedRectangle, 20.0f);
  return money;
}

// The money counter's next value, written without allocating (short strings stay inline).
void Count(fl::Text& money, long long value) {
  // A 64-bit value needs at most 20 characters with its sign, so with the two of the prefix it
  // fits in 24. to_chars writes no terminator, which is why the string is built from a pointer
  // range.
  char buffer[24] = {'$', ' '};
  const auto end = std::to_chars(buffer + 2, buffer + sizeof buffer, value).ptr;
  money.SetString(std::string(buffer, end));
}

// Averages the allocations made since `before` over the measured frames. The caller has to take
// `before` after its warm-up, or first-use allocations would count. The floor of 1 avoids dividing
// by zero when no iteration ran.
void ReportAllocations(benchmark::State& state, long long before) {
  const long long made = g_allocations.load(std::memory_order_relaxed) - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(made) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_UiHudLayoutAndText(benchmark::State& state) {
  fl::HeadlessBackend backend;
  backend.SetScreenSize(720, 1280);
  fl::Engine engine(backend);
  fl::Text* money = BuildHud(engine);
  engine.RunFrame();
  // Kept outside the frame lambda so that its storage can be reused from one frame to the next.
  std::vector<fl::UiSystem::DrawItem> items;
  // The twelve warm-up frames show 1234561 to 1234572, so the last digit takes all ten values
  // before counting starts.
  long long value = 1234560;
  const auto frame = [&] {
    Count(*money, ++value);
    fl::UiSystem::CollectDrawOrder(engine, items);
    float sum = 0.0f;
    // Reads what a renderer would read: the rectangle of each item and, for texts, the placed
    // lines. The sum only gives those reads a result.
    for (const fl::UiSystem::DrawItem& item : items) {
      const fl::Rect r = item.rect->ScreenRect();
      sum += r.width;
      if (const auto* text = dynamic_cast<const fl::Text*>(item.element))
        for (const fl::Text::PlacedLine& line : text->Lines()) sum += line.origin.x + line.width;
    }
    // Without this the compiler could see that the sum is unused and drop work that led to it.
    benchmark::DoNotOptimize(sum);
  };
  for (int i = 0; i < 12; ++i) frame();  // warm the caches, the scratch storage and every digit
  // Taken after the warm-up, so the count covers only the measured frames and the little the
  // benchmark loop does itself.
  const long long before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) frame();
  ReportAllocations(state, before);
  state.counters["elements"] = static_cast<double>(items.size());
}
BENCHMARK(BM_UiHudLayoutAndText)->Unit(benchmark::kMicrosecond);

void BM_UiHudGlDraw(benchmark::State& state) {
  std::string error;
  // Declared before the engine and the renderer, so it is destroyed after them and still exists
  // while they clean up.
  const std::unique_ptr<fl::SdlBackend> backend = fl::bench::OffscreenWindow(&error);
  if (!backend) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  fl::Engine engine(*backend);
  fl::Text* money = BuildHud(engine);
  engine.RunFrame();
  fl::UiRenderer renderer(backend->IsGles());
  if (!renderer.IsReady()) {
    state.SkipWithError("the interface shaders did not build");
    return;
  }
  const fl::ScreenInfo screen = backend->Screen();
  long long value = 1234560;
  const auto frame = [&] {
    Count(*money, ++value);
    renderer.Draw(engine, screen);
    // Waits until GL has carried out the commands, so the time covers the drawing and not just the
    // queueing of it.
    glFinish();
  };
  // The same twelve-step warm-up as in the headless benchmark, here also covering what the
  // renderer sets up on its first draws.
  for (int i = 0; i < 12; ++i) frame();
  const long long before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) frame();
  ReportAllocations(state, before);
  // Both counters describe the last frame drawn, not an average over the run.
  state.counters["draw_calls"] = renderer.LastFrame().drawCalls;
  state.counters["quads"] = renderer.LastFrame().quads;
}
BENCHMARK(BM_UiHudGlDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
