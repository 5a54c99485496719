/*
 * Runs the game on a browser canvas with WebGL 2. Open creates the context, the renderers and the
 * event callbacks, which get the backend as their user pointer and pass what they hear to the
 * WebInput it holds. Each frame, BeginFrame measures the time and refreshes the viewport,
 * PollInput hands the gathered input to the game, and Draw paints the 3D scene and then the
 * interface. Input and drawing share the screen size kept in that WebInput, so the viewport has to
 * be refreshed before either uses it.
 */
#include "platform/backend/web/WebBackend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>

#include "platform/backend/gl/Gl.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/gl/UiRenderer.h"
#include "platform/backend/web/WebLibrary.h"
#include "platform/backend/web/WebStorage.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/SkyMaterial.h"

namespace fl {

bool GlContextIsCurrent() { return emscripten_webgl_get_current_context() != 0; }

namespace {

constexpr Color kNoCameraColor{0.04f, 0.06f, 0.16f, 1.0f};

WebInput::Source SourceOf(int eventType) {
  // Relies on the touch event codes being consecutive, from start to cancel.
  return eventType >= EMSCRIPTEN_EVENT_TOUCHSTART && eventType <= EMSCRIPTEN_EVENT_TOUCHCANCEL
             ? WebInput::Source::Touch
             : WebInput::Source::Mouse;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  WebInput& input = static_cast<WebBackend*>(user)->Input();
  // Called on every mouse, touch and key event, before the input is handled.
  fl_web_user_gesture();
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      // The mouse is a single pointer, so its id is always 0; touches carry the browser's
      // identifier to keep fingers apart.
      input.PointerDown(WebInput::Source::Mouse, 0, e->button, e->targetX, e->targetY);
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      input.PointerUp(WebInput::Source::Mouse, 0, e->button, e->targetX, e->targetY);
      break;
    default:
      input.PointerMove(WebInput::Source::Mouse, 0, e->targetX, e->targetY);
      break;
  }
  return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  WebInput& input = static_cast<WebBackend*>(user)->Input();
  fl_web_user_gesture();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that did not change. When one of two fingers lifts, only that
    // one may be reported as up.
    if (!t.isChanged) continue;
    const WebInput::Source source = SourceOf(type);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        input.PointerDown(source, t.identifier, 0, t.targetX, t.targetY);
        // A touch has no button, so it is passed as button 0, the number browsers give the left
        // mouse button.
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        input.PointerUp(source, t.identifier, 0, t.targetX, t.targetY);
        break;
      case EMSCRIPTEN_EVENT_TOUCHCANCEL:
        input.PointerCancel(source, t.identifier);
        break;
      default:
        input.PointerMove(source, t.identifier, t.targetX, t.targetY);
        break;
    }
  }
  // Taken here, so the browser makes no mouse events, scroll or zoom of its own from it.
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  WebInput& input = static_cast<WebBackend*>(user)->Input();
  fl_web_user_gesture();
  // `code` names the physical key, whatever the layout; `key`, used below, is what it types. Only
  // a one-byte `key` counts as text, so "a" passes and "Enter" does not, and Ctrl or Meta
  // combinations are left out as shortcuts.
  input.KeyDown(e->code, e->repeat != 0);
  // Printable characters as typed text, for the input fields.
  if (e->key[0] != '\0' && e->key[1] == '\0' && !e->ctrlKey && !e->metaKey) input.Text(e->key);
  // The browser keeps its own keys (reload, developer tools, ...).
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  static_cast<WebBackend*>(user)->Input().SetVisible(e->hidden == 0);
  return EM_FALSE;
}

// Serves both blur and focus; the event type tells which one came.
EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
  static_cast<WebBackend*>(user)->Input().SetFocused(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Create(const std::string& canvas, std::string* error) {
  std::unique_ptr<WebBackend> backend(new WebBackend());
  backend->canvas_ = canvas;
  // On failure the half-built backend is destroyed here, which the destructor allows for by
  // checking the context handle.
  if (!backend->Open(error)) return nullptr;
  return backend;
}

bool WebBackend::Open(std::string* error) {
  // Comes first because the antialiasing choice below and the canvas size depend on the screen it
  // works out.
  RefreshViewport();
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  // At twice the CSS pixels the edges are fine enough without multisampling, which would
  // cost most there.
  attributes.antialias = input_.Screen().width > 0 && fl_web_device_pixel_ratio() < 1.5 ? EM_TRUE : EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
  context_ = emscripten_webgl_create_context(canvas_.c_str(), &attributes);
  // Emscripten reports failure as zero or a negative code, so only a positive handle is a context.
  if (context_ <= 0) {
    *error = "the browser gives no WebGL 2 context";
    return false;
  }
  // The renderers and glGetString below work on the current context, so this has to precede them.
  emscripten_webgl_make_context_current(context_);
  std::string reason;
  renderer_ = Renderer3D::Create(true, &reason);
  // Not fatal: Open still succeeds, and Draw skips the scene and shows the interface alone.
  if (!renderer_) Log::Error("3D drawing is off: " + reason);
  ui_ = std::make_unique<UiRenderer>(true);
  Log::Info(fmt::format("Web: WebGL 2 on {}, {}x{} pixels",
                        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), input_.Screen().width,
                        input_.Screen().height));

  const char* target = canvas_.c_str();
  emscripten_set_mousedown_callback(target, this, EM_TRUE, OnMouse);
  // Listens on the whole document, so a button released outside the canvas still ends the press
  // that began on it.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(target, this, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(target, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(target, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(target, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(target, this, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  EmscriptenVisibilityChangeEvent visibility;
  // The callback reports changes only, so a page that starts hidden has to be asked about once.
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
    input_.SetVisible(visibility.hidden == 0);
  return true;
}

WebBackend::~WebBackend() {
  // The renderers go before the context, while their GL objects can still be deleted in it.
  ui_.reset();
  renderer_.reset();
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebBackend::RefreshViewport() {
  double values[7] = {0};
  // The order of the seven values is a contract with the page's script: width, height, pixel
  // ratio, then the insets clockwise from the top.
  fl_web_viewport(values);
  WebViewport viewport;
  viewport.cssWidth = values[0];
  viewport.cssHeight = values[1];
  viewport.devicePixelRatio = values[2];
  viewport.insetTop = values[3];
  viewport.insetRight = values[4];
  viewport.insetBottom = values[5];
  viewport.insetLeft = values[6];
  input_.SetViewport(viewport);
  const ScreenInfo& screen = input_.Screen();
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(canvas_.c_str(), &w, &h);
  // Setting a canvas size clears the canvas even when the size is the same, so it is done only on
  // a real change.
  if (w != screen.width || h != screen.height)
    emscripten_set_canvas_element_size(canvas_.c_str(), screen.width, screen.height);
}

double WebBackend::BeginFrame() {
  const double now = emscripten_get_now() / 1000.0;
  // The first frame has no predecessor and counts as 1/60 s. Later ones take the difference: from
  // 2.000 to 2.016 gives 0.016 s.
  const double seconds = lastFrame_ == 0.0 ? 1.0 / 60.0 : now - lastFrame_;
  lastFrame_ = now;
  RefreshViewport();
  return seconds;
}

void WebBackend::PollInput(InputFrame& frame) { input_.Fill(frame); }

void WebBackend::Draw(Engine& engine) {
  const ScreenInfo screen = input_.Screen();
  const Camera* camera = Camera::Main();
  Color background = camera ? camera->BackgroundColor() : kNoCameraColor;
  // A sky's horizon colour wins over the camera's background, which in turn wins over the fixed
  // colour used without a camera.
  if (const SkyMaterial* sky = SkyMaterial::Find(engine)) background = sky->horizon;
  glViewport(0, 0, screen.width, screen.height);
  glClearColor(background.r, background.g, background.b, background.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The scene is drawn first so that the interface lands on top of it.
  if (renderer_) renderer_->Draw(engine, screen);
  ui_->Draw(engine, screen);
}

}  // namespace fl

// The page's database finished a copy of the data folder.
extern "C" EMSCRIPTEN_KEEPALIVE void fl_web_flushed(int ok) { fl::WebStorage::Instance().Finished(ok != 0); }
