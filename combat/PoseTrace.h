#pragma once
// Development trace of the fighters' poses: one JSON line per frame with the head, chest and
// hips of each active fighter as animated and as simulated, and the strikes that landed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class RagdollCharacter;
class SceneObject;
}  // namespace fl

// Lives on a persistent object and writes after the physics step (in its post-update), so a
// line shows the pose that is drawn. Positions are metres relative to the physics origin,
// which the line carries in world coordinates.
class PoseTrace : public fl::Component {
 public:
  // Writes to `out` (not closed here); nothing is written when it is null.
  explicit PoseTrace(std::FILE* out);
  ~PoseTrace() override;

  // The trace now running, or nullptr.
  static PoseTrace* scr;

  // A landed strike of this frame: kind "hit" (the player's) or "punch" (an enemy's); `fatal`
  // when it killed the struck fighter.
  static void Note(const char* kind, std::string struck, bool fatal);

  void OnPostUpdate() override;

 private:
  struct Event {
    std::string kind, struck;
    bool fatal = false;
  };
  void WriteFighter(std::string& line, const std::string& id, fl::RagdollCharacter* ragdoll,
                    fl::SceneObject* body, bool& first, fl::Vec3 origin) const;

  std::FILE* out_;
  std::vector<Event> events_;
};
