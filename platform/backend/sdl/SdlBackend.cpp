#include "platform/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

// The PNG writer's own code is compiled here, with its warnings kept out of ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/backend/gl/Gl.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/gl/UiRenderer.h"
#include "platform/content/Storage.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/SkyMaterial.h"

namespace fl {

bool GlContextIsCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }

namespace {

// The clear colour when the scene has no camera.
constexpr Color kNoCameraColor{0.04f, 0.06f, 0.16f, 1.0f};

Key KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + static_cast<int>(code - SDLK_0));
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + static_cast<int>(code - SDLK_KP_1));
  switch (code) {
    case SDLK_KP_0:
      return Key::Num0;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_AC_BACK:  // a phone's Back button
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      return Key::Period;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F12:
      return Key::F12;
    default:
      return Key::Unknown;
  }
}

double Seconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// True when `name` is one of the comma-separated names in `list`.
bool NamedIn(const char* list, const std::string& name) {
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

struct ContextAttempt {
  bool gles;
};

// Samples per pixel asked for when multisampling is on.
constexpr int kMultisamples = 4;
// How many times smaller curved shapes count when their level of detail is chosen on a
// software rasteriser (about a sixth off the fight frame there, hardly visible at 720x1280).
constexpr float kSoftwareDetailScale = 2.0f;

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string* error) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend());
  std::string reason;
  if (!backend->Open(options, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  // The interface is drawn last, over the scene. The pass owns the renderer (one that outlives
  // the context leaves its GL objects to it).
  auto ui = std::make_shared<UiRenderer>(backend->IsGles());
  backend->AddDrawPass([ui](Engine& engine, const ScreenInfo& screen) { ui->Draw(engine, screen); });
  return backend;
}

bool SdlBackend::Open(const SdlOptions& options, std::string* error) {
  if (options.width <= 0 || options.height <= 0) {
    *error = fmt::format("window size {}x{} is not positive", options.width, options.height);
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = fmt::format("no video device: {}", SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driverName = driver ? driver : "unknown";
  // Without a window system SDL falls back to a driver that shows nothing; a run that was
  // meant to be seen must not go on invisibly, so those count only when asked for by name.
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible = driverName == "offscreen" || driverName == "dummy";
  if (invisible && !NamedIn(requested, driverName)) {
    *error = fmt::format("no window system answered, only SDL's '{}' driver", driverName);
    return false;
  }

  // Desktop GL first; the offscreen driver on some machines only offers GLES through EGL. The
  // window itself is never multisampled: whether multisampling pays depends on the renderer,
  // known only once a context exists, and it is drawn into a target of its own.
  const ContextAttempt attempts[] = {{false}, {true}};
  const Uint32 flags =
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  std::string failures;
  for (const ContextAttempt& a : attempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    const std::string label = a.gles ? "GLES 3.0" : "OpenGL 3.3 core";

    // The window is made per attempt: its pixel format depends on the attributes.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) {
      failures += fmt::format("; {}: window: {}", label, SDL_GetError());
      continue;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      failures += fmt::format("; {}: context: {}", label, SDL_GetError());
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      continue;
    }
    gles_ = a.gles;
    break;
  }
  if (!context_) {
    *error = fmt::format("no OpenGL 3.3 or GLES 3.0 context on video driver '{}'{}", driverName, failures);
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    *error = fmt::format("cannot make the GL context current: {}", SDL_GetError());
    return false;
  }
  // The context must really be 3.x: an older one lacks what the renderer needs.
  const int version = epoxy_gl_version();
  if (version < 30) {
    *error = fmt::format(
        "the GL context on video driver '{}' is version {}.{}, 3.0 or newer is "
        "needed",
        driverName, version / 10, version % 10);
    return false;
  }

  const char* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = IsSoftwareRenderer(glRenderer ? glRenderer : "");
  if (options.multisample && (!software || options.multisampleInSoftware)) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::min(kMultisamples, static_cast<int>(maxSamples));
    if (samples_ < 2) samples_ = 0;
  }
  if (samples_ > 0 && !gles_) glEnable(GL_MULTISAMPLE);
  contextDescription_ =
      fmt::format("{}, {}", gles_ ? "GLES 3.0" : "OpenGL 3.3 core",
                  samples_ > 0                      ? fmt::format("{}x multisampling", samples_)
                  : options.multisample && software ? std::string("no multisampling (software rasteriser)")
                                                    : std::string("no multisampling"));
  Log::Info(fmt::format("Window: {} on video driver '{}' ({}; {})", contextDescription_, driverName,
                        glVersion ? glVersion : "?", glRenderer ? glRenderer : "?"));

  // The 3D scene is the first pass; without it the frame still clears and the later passes run.
  std::string rendererError;
  renderer_ = Renderer3D::Create(gles_, &rendererError);
  // A software rasteriser shades every vertex on this one thread: coarser meshes there.
  if (renderer_ && software) renderer_->SetDetailScale(kSoftwareDetailScale);
  if (renderer_)
    AddDrawPass([this](Engine& engine, const ScreenInfo& screen) { renderer_->Draw(engine, screen); });
  else
    Log::Error("The 3D scene will not be drawn: " + rendererError);

  ApplySwapInterval(false);
  SDL_SetWindowMinimumSize(window_, 100, 100);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  RefreshScreen();
  return true;
}

SdlBackend::~SdlBackend() {
  // The renderer's GL objects go while their context still exists.
  passes_.clear();
  renderer_.reset();
  if (context_) ReleaseSceneTarget();
  if (SDL_IsTextInputActive()) SDL_StopTextInput();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

double SdlBackend::BeginFrame() {
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const double seconds = frameStart_ == 0 ? 1.0 / 60.0 : Seconds(now - frameStart_);
  frameStart_ = now;
  return seconds;
}

void SdlBackend::RefreshScreen() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  screen_.width = w;
  screen_.height = h;
  // A desktop window has no cut-outs.
  screen_.safeArea = Rect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlBackend::FromWindow(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = ww > 0 ? static_cast<float>(screen_.width) / static_cast<float>(ww) : 1.0f;
  const float sy = wh > 0 ? static_cast<float>(screen_.height) / static_cast<float>(wh) : 1.0f;
  return Vec2(x * sx, static_cast<float>(screen_.height) - y * sy);
}

void SdlBackend::PointerDown(Vec2 position, InputFrame& frame) {
  position_ = position;
  held_ = true;
  frame.pointerDown = true;
}

void SdlBackend::PointerUp(Vec2 position, InputFrame& frame) {
  position_ = position;
  held_ = false;
  pointerSource_ = PointerSource::None;
  frame.pointerUp = true;
}

void SdlBackend::PollInput(InputFrame& frame) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event, frame);
  frame.pointerHeld = held_;
  frame.pointerPosition = position_;
  frame.focused = focused_ && !hidden_;
}

void SdlBackend::HandleEvent(const SDL_Event& event, InputFrame& frame) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          // The release may never arrive once the window is left: end the press here.
          if (held_) PointerUp(position_, frame);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          RefreshScreen();
          break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          hidden_ = true;
          if (held_) PointerUp(position_, frame);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_EXPOSED:
          hidden_ = false;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches also arrive as mouse events; the finger events handle those.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      if (pointerSource_ != PointerSource::None) break;
      pointerSource_ = PointerSource::Mouse;
      PointerDown(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), frame);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      if (pointerSource_ != PointerSource::Mouse) break;
      PointerUp(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), frame);
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      if (pointerSource_ == PointerSource::Finger) break;
      position_ = FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_FINGERDOWN:
      if (pointerSource_ != PointerSource::None) break;
      pointerSource_ = PointerSource::Finger;
      pointerFinger_ = event.tfinger.fingerId;
      // Finger positions are normalised over the window.
      PointerDown(Vec2(event.tfinger.x * static_cast<float>(screen_.width),
                       (1.0f - event.tfinger.y) * static_cast<float>(screen_.height)),
                  frame);
      break;
    case SDL_FINGERUP:
      if (pointerSource_ != PointerSource::Finger || event.tfinger.fingerId != pointerFinger_) break;
      PointerUp(Vec2(event.tfinger.x * static_cast<float>(screen_.width),
                     (1.0f - event.tfinger.y) * static_cast<float>(screen_.height)),
                frame);
      break;
    case SDL_FINGERMOTION:
      if (pointerSource_ != PointerSource::Finger || event.tfinger.fingerId != pointerFinger_) break;
      position_ = Vec2(event.tfinger.x * static_cast<float>(screen_.width),
                       (1.0f - event.tfinger.y) * static_cast<float>(screen_.height));
      break;
    case SDL_KEYDOWN:
      // A held key repeats; only the first press is a key going down.
      if (event.key.repeat == 0) {
        const Key key = KeyFromSdl(event.key.keysym.sym);
        if (key != Key::Unknown) frame.keysDown.push_back(key);
      }
      break;
    case SDL_TEXTINPUT:
      frame.text += event.text.text;
      break;
    default:
      break;
  }
}

void SdlBackend::Draw(Engine& engine) {
  // While the game stands still a frame is drawn only when something changed, and a hidden
  // window is not drawn at all; the frame a screenshot was asked of is always drawn.
  const bool screenshotDue =
      !screenshotPath_.empty() && !screenshotWritten_ && engine.GetClock().FrameCount() == screenshotFrame_;
  if (!screenshotDue && (hidden_ || !engine.DrawWanted())) return;
  RefreshScreen();
  const Camera* camera = Camera::Main();
  Color background = camera ? camera->BackgroundColor() : kNoCameraColor;
  if (const SkyMaterial* sky = SkyMaterial::Find(engine)) background = sky->horizon;
  const bool target = samples_ > 0 && BindSceneTarget();
  glViewport(0, 0, screen_.width, screen_.height);
  glClearColor(background.r, background.g, background.b, background.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (const DrawPass& pass : passes_) pass(engine, screen_);

  if (target) {
    // Resolve the samples into the window's back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sceneWidth_, sceneHeight_, 0, 0, sceneWidth_, sceneHeight_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Read back before the swap: afterwards the back buffer's contents are undefined.
  if (!screenshotPath_.empty() && !screenshotWritten_ && engine.GetClock().FrameCount() == screenshotFrame_)
    WriteScreenshot();

  SDL_GL_SwapWindow(window_);
  // A swap of a surface that is never shown (the offscreen driver) sends nothing to the
  // rasteriser; without this the frame would be drawn only at the next wait for it, after the
  // pacing sleep instead of during it.
  glFlush();
}

bool SdlBackend::BindSceneTarget() {
  const int w = screen_.width, h = screen_.height;
  if (w <= 0 || h <= 0) return false;
  if (sceneFramebuffer_ && w == sceneWidth_ && h == sceneHeight_) {
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
    return true;
  }
  ReleaseSceneTarget();
  glGenFramebuffers(1, &sceneFramebuffer_);
  glGenRenderbuffers(1, &sceneColor_);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Warning(
        fmt::format("Multisampling is off: the driver cannot make a {}x{} target with {} "
                    "samples (status 0x{:x})",
                    w, h, samples_, static_cast<unsigned>(status)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ReleaseSceneTarget();
    samples_ = 0;
    contextDescription_ = fmt::format("{}, no multisampling", gles_ ? "GLES 3.0" : "OpenGL 3.3 core");
    return false;
  }
  sceneWidth_ = w;
  sceneHeight_ = h;
  return true;
}

void SdlBackend::ReleaseSceneTarget() {
  if (sceneFramebuffer_) glDeleteFramebuffers(1, &sceneFramebuffer_);
  if (sceneColor_) glDeleteRenderbuffers(1, &sceneColor_);
  if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
  sceneFramebuffer_ = sceneColor_ = sceneDepth_ = 0;
  sceneWidth_ = sceneHeight_ = 0;
}

bool SdlBackend::IsSoftwareRenderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

void SdlBackend::SetScreenshot(std::filesystem::path path, std::int64_t frame) {
  screenshotPath_ = std::move(path);
  screenshotFrame_ = frame;
  screenshotWritten_ = false;
}

bool SdlBackend::WriteScreenshot() {
  const int w = screen_.width, h = screen_.height;
  if (w <= 0 || h <= 0) {
    Log::Error(fmt::format("Screenshot not written: the drawable is {}x{}", w, h));
    return false;
  }
  const size_t stride = static_cast<size_t>(w) * 4;
  std::vector<unsigned char> pixels(stride * static_cast<size_t>(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    Log::Error(fmt::format("Screenshot not written: reading the frame failed (GL error 0x{:x})",
                           static_cast<unsigned>(err)));
    return false;
  }
  // GL rows start at the bottom; PNG rows at the top. The window shows the frame opaque.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = pixels.data() + static_cast<size_t>(h - 1 - y) * stride;
    unsigned char* dst = flipped.data() + static_cast<size_t>(y) * stride;
    std::memcpy(dst, src, stride);
    for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
  }
  const std::string path = screenshotPath_.string();
  // Encoded in memory, then put in place by an atomic replace that checks every write and
  // the close: the file is the whole picture or is not there (or keeps its old contents).
  std::vector<std::uint8_t> png;
  auto collect = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  if (!stbi_write_png_to_func(collect, &png, w, h, 4, flipped.data(), static_cast<int>(stride))) {
    Log::Error(fmt::format("Screenshot not written: cannot encode the PNG for '{}'", path));
    return false;
  }
  std::string writeError;
  if (!Storage::AtomicReplace(screenshotPath_, std::span<const std::uint8_t>(png), &writeError)) {
    Log::Error(fmt::format("Screenshot not written: {}", writeError));
    return false;
  }
  screenshotWritten_ = true;
  Log::Info(fmt::format("Screenshot of frame {} ({}x{}) written to {}", screenshotFrame_, w, h, path));
  return true;
}

void SdlBackend::ApplySwapInterval(bool verticalSync) {
  if (swapIntervalApplied_ && verticalSync == verticalSyncOn_) return;
  if (verticalSync && verticalSyncFailed_) return;
  swapIntervalApplied_ = true;
  if (SDL_GL_SetSwapInterval(verticalSync ? 1 : 0) != 0) {
    if (verticalSync) {
      // Without vertical sync the frames are paced by the timer instead.
      Log::Warning(fmt::format("Vertical sync is not available: {}", SDL_GetError()));
      verticalSyncFailed_ = true;
    }
    verticalSyncOn_ = false;
    return;
  }
  verticalSyncOn_ = verticalSync;
}

void SdlBackend::EndFrame(const FramePacing& pacing) {
  ApplySwapInterval(pacing.verticalSync);
  // Nothing to draw: sleep until input arrives or a tenth of a second has passed, looking
  // for input every 20 ms (SDL's own wait polls every millisecond on drivers that cannot
  // block, which alone costs a few per cent of a core).
  constexpr Uint32 kIdleWaitMs = 100, kIdleSliceMs = 20;
  if ((pacing.waitForInput || hidden_) && pacing.targetFrameRate > 0) {
    for (Uint32 waited = 0; waited < kIdleWaitMs; waited += kIdleSliceMs) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) break;
      SDL_Delay(kIdleSliceMs);
    }
    return;
  }
  if (verticalSyncOn_ || pacing.targetFrameRate <= 0 || frameStart_ == 0) return;
  const double period = 1.0 / static_cast<double>(pacing.targetFrameRate);
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const std::uint64_t deadline = frameStart_ + static_cast<std::uint64_t>(period * frequency);
  // Sleep for the bulk, leaving a couple of milliseconds for the sleep's inaccuracy, then spin.
  constexpr double kSpinSeconds = 0.002;
  for (;;) {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (now >= deadline) break;
    const double remaining = Seconds(deadline - now);
    if (remaining > kSpinSeconds)
      SDL_Delay(static_cast<Uint32>((remaining - kSpinSeconds) * 1000.0));
    else
      SDL_Delay(0);
  }
}

}  // namespace fl

namespace fl {

bool SdlBackend::ShowMessage(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace fl
