#pragma once
// The rigid-body world of one engine: stepped at a fixed rate in the frame's physics step,
// around an origin that moves with what it simulates.
#include <memory>
#include <vector>

#include "platform/core/Math.h"

class btDiscreteDynamicsWorld;

namespace fl {

class Engine;
class PhysicalRagdollSolver;

// A world exists while some solver uses it; the first one installs the physics step. Bodies
// are kept relative to `Origin()`, which follows the simulated characters so that a fight
// far from the world's zero is simulated as precisely as one near it. Bodies leave the world
// only between steps.
class PhysicsWorld {
 public:
  static constexpr double kStepRate = 60.0;     // fixed substeps per second: one a 60 Hz frame
  static constexpr int kMaxSubsteps = 4;        // per frame; a longer frame drops the rest
  static constexpr float kOriginRange = 16.0f;  // the origin moves once the centre is this far

  ~PhysicsWorld();

  // Development switch: with physics off, new ragdolls keep the kinematic solver.
  static bool Enabled();
  static void SetEnabled(bool enabled);

  // The world of `engine`, made on first use.
  static PhysicsWorld& Of(Engine& engine);
  static PhysicsWorld* Find(const Engine& engine);
  // The frame step: advances the world of `engine` by its frame time.
  static void Step(Engine& engine);

  void Add(PhysicalRagdollSolver& solver);
  // Takes a solver out of the world of `engine`; a world left without solvers goes.
  static void Remove(const Engine& engine, PhysicalRagdollSolver& solver);
  int SolverCount() const { return static_cast<int>(solvers_.size()); }
  int BodyCount() const;

  // Runs the substeps that `deltaTime` game seconds hold: the solvers take their targets,
  // drive their muscles every substep and write their bodies back afterwards.
  void Advance(float deltaTime);
  // How many substeps have run since the world was made.
  long long Substeps() const { return substeps_; }

  // Pairs of bodies in contact after the last step, and how many of them hold no fist or foot.
  struct Touching {
    int pairs = 0;
    int withoutStriker = 0;
  };
  Touching Contacts() const;

  Vec3 Origin() const { return origin_; }
  // Puts the origin at `origin` (world), moving every body by the difference.
  void MoveOrigin(Vec3 origin);

  btDiscreteDynamicsWorld& Bullet();

 private:
  struct Parts;
  PhysicsWorld();
  void FollowCentre(const std::vector<PhysicalRagdollSolver*>& live);
  // A fist or foot drives what it meets as if the weight of the strike were behind it: the
  // segment it presses into takes at least its speed into it, and a fast blow staggers the
  // struck body as a strike does.
  void PushFromStrikers();
  bool stepping_ = false;

  std::unique_ptr<Parts> parts_;
  std::vector<PhysicalRagdollSolver*> solvers_;
  std::vector<PhysicalRagdollSolver*> live_;  // this step's, kept to spare an allocation a frame
  Vec3 origin_{0.0f};
  bool originSet_ = false;
  double pending_ = 0.0;
  long long substeps_ = 0;
};

}  // namespace fl
