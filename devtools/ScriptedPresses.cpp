/*
 * Works through a list of timed presses, at most one per update, by tapping the centre of each
 * named control. OnUpdate takes the first entry not marked in done_ and returns without tapping
 * until its frame has come and its control is there and uncovered. Later entries wait behind it,
 * so a control that never appears holds up the rest, and Pending then returns them all.
 */
#include "devtools/ScriptedPresses.h"

#include <fmt/format.h>

#include <charconv>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

bool ScriptedPresses::ParsePress(const std::string& text, Press* press, std::string* error) {
  // The first colon splits the text, so a name may hold colons: "60:A:B" gives frame 60 and
  // control "A:B". Without a colon the frame part is empty and fails the digits check.
  const size_t colon = text.find(':');
  const std::string_view frame = std::string_view(text).substr(0, colon == std::string::npos ? 0 : colon);
  std::int64_t value = 0;
  const char* end = frame.data() + frame.size();
  const bool digits = !frame.empty() && frame.find_first_not_of("0123456789") == std::string_view::npos;
  auto [ptr, ec] = std::from_chars(frame.data(), end, value);
  if (colon == std::string::npos || !digits || ec != std::errc() || ptr != end || value < 1 ||
      colon + 1 >= text.size()) {
    if (error)
      *error =
          "expected FRAME:NAME with a frame of 1 or more and a control's name, e.g. '60:Settings Button', "
          "got '" +
          text + "'";
    return false;
  }
  press->frame = value;
  press->control = text.substr(colon + 1);
  return true;
}

// done_ takes its size from the filled member, so presses_ must stay declared before it.
ScriptedPresses::ScriptedPresses(TapFunction tap, std::vector<Press> presses)
    : tap_(std::move(tap)), presses_(std::move(presses)), done_(presses_.size(), false) {}

std::vector<ScriptedPresses::Press> ScriptedPresses::Pending() const {
  std::vector<Press> pending;
  for (size_t i = 0; i < presses_.size(); ++i)
    if (!done_[i]) pending.push_back(presses_[i]);
  return pending;
}

void ScriptedPresses::OnUpdate() {
  if (!fl::Engine::HasCurrent()) return;
  fl::Engine& engine = fl::Engine::Current();
  const std::int64_t frame = engine.GetClock().FrameCount();
  // In the order given, one a frame: the next press waits for the one before it.
  for (size_t i = 0; i < presses_.size(); ++i) {
    if (done_[i]) continue;
    const Press& press = presses_[i];
    // Returning instead of skipping keeps the order: with frames 60 and 30 given, the second still
    // waits for the first.
    if (frame < press.frame) return;
    const fl::SceneObject* control = engine.CurrentScene().Find(press.control);
    const fl::UiRect* rect = control ? control->GetComponent<fl::UiRect>() : nullptr;
    if (!rect) return;
    const fl::Rect r = rect->ScreenRect();
    const fl::Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // Something on top (a fade, a panel) would take the tap: wait until it is gone.
    const fl::SceneObject* hit = fl::UiSystem::Raycast(centre);
    if (!hit || !hit->GetTransform().IsChildOf(control->GetTransform())) return;
    // Marked before the tap, so each entry is tapped once whatever the tap leads to.
    done_[i] = true;
    fl::Log::Info(fmt::format("Scripted press of '{}' at frame {}", press.control, frame));
    tap_(centre);
    return;
  }
}
