#pragma once
// The active ragdoll on rigid bodies: one body per segment, joined with limits, each pulled by
// its muscle towards the animated pose, the root pinned to the animation.
#include <memory>
#include <vector>

#include "platform/anim/RagdollSolver.h"
#include "platform/core/Math.h"

class btRigidBody;
class btMultiSphereShape;
class btTypedConstraint;
class btDiscreteDynamicsWorld;

namespace fl {

class Engine;
class PhysicsWorld;
class Transform;

// Bodies are shaped from the Shape parts that hang under each target bone and weigh their
// volume times the body's density (MuscleProfile). A segment whose bone has no muscle target
// above it is pinned: it follows its target exactly and carries the rest. The spine, chest and
// neck bend within limits; the limbs hang on ball joints. Only fists and feet meet the other
// fighter's segments. After each physics
// step the simulated rotations are written onto the animated bones, so the character is drawn
// as simulated; the animators put the pose back each frame, so nothing accumulates.
class PhysicalRagdollSolver : public RagdollSolver {
 public:
  // Angular frequency of a muscle of strength 1, radians per second, critically damped.
  static constexpr float kMuscleFrequency = 45.0f;
  // A strike staggers the body: its muscles lose this share of their pull and win it back
  // over kStaggerTime seconds.
  static constexpr float kStaggerWeakening = 0.8f;
  static constexpr float kStaggerTime = 0.4f;
  // The most speed (m/s) a strike gives a leg segment it meets.
  static constexpr float kMaxLegSweep = 8.0f;
  // The user index of the bodies that strike (fists and feet).
  static constexpr int kStrikerTag = 1;

  PhysicalRagdollSolver();
  ~PhysicalRagdollSolver() override;

  void Reset(RagdollCharacter& ragdoll) override;
  void Step(RagdollCharacter& ragdoll, float deltaTime) override;
  void Deactivate(RagdollCharacter& ragdoll) override;
  // The segment nearest the point takes the impulse there; the segment the upper body
  // branches from (the chest) takes it too, or the head when the chest was the one struck,
  // so every strike shows in the head and chest.
  void Strike(RagdollCharacter& ragdoll, const glm::dvec3& worldPoint, Vec3 impulse) override;
  Vec3 Origin() const override;

  // In the world and stepped.
  bool Live() const { return live_; }
  int SegmentCount() const { return static_cast<int>(segments_.size()); }
  float TotalMass() const;
  // The target root's world position (the origin follows it).
  Vec3 RootPosition() const;

  // Steps of the physics world, in order. Prepare says whether the solver takes part in this
  // step: a ragdoll whose animated body is switched off leaves the world until it is back.
  bool Prepare();
  void TakeTargets(float deltaTime);
  void Drive(float substep, float along);
  void WriteBack();
  void Shift(Vec3 offset);
  // A blow that lands: the muscles lose their pull for a moment.
  void Stagger() { stagger_ = 1.0f; }

 private:
  struct Segment;
  struct Pending {
    glm::dvec3 point;
    Vec3 impulse;
  };

  void Build();
  void Clear();
  void AddBody(btDiscreteDynamicsWorld& world, Segment& s);
  void Join();
  void Leave();
  void Place(Segment& s, Vec3 position, Quat rotation);
  bool Stale() const;

  RagdollCharacter* ragdoll_ = nullptr;
  Engine* engine_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  std::vector<std::unique_ptr<Segment>> segments_;
  std::vector<Pending> pending_;
  bool live_ = false;
  bool away_ = false;  // live, but out of the world while its animated body is off
  bool fresh_ = true;  // the next targets are taken as a start, without velocity
  int core_ = -1;      // the segment the upper body branches from
  int head_ = -1;      // the head's segment
  float stagger_ = 0.0f;
};

}  // namespace fl
