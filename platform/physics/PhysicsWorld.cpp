#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicalRagdollSolver.h"

namespace fl {

namespace {

bool g_enabled = true;
constexpr btScalar kBroadphasePad = 0.15f;
constexpr btScalar kBlowSpeed = 1.0f;  // metres a second: a fist or foot this fast into a body staggers it

std::map<const Engine*, std::unique_ptr<PhysicsWorld>>& Worlds() {
  static std::map<const Engine*, std::unique_ptr<PhysicsWorld>> worlds;
  return worlds;
}

// Bodies of one ragdoll never touch each other; bodies of two ragdolls do.
struct SeparateRagdolls : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    return !(oa && ob && oa->getUserPointer() && oa->getUserPointer() == ob->getUserPointer());
  }
};

// The broadphase keeps a pair while the two bodies' padded boxes overlap; only pairs whose
// boxes (already widened by the contact distance) overlap now go to the narrow phase. A pair
// that drifted apart drops the contacts it still holds.
void NearPairs(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const btBroadphaseProxy& a = *pair.m_pProxy0;
  const btBroadphaseProxy& b = *pair.m_pProxy1;
  if (TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax)) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  if (!pair.m_algorithm) return;
  static thread_local btManifoldArray manifolds;
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i)
    if (manifolds[i]->getNumContacts() > 0) manifolds[i]->clearManifold();
}

// The dynamics world without the passes that this world never needs: there is no gravity to
// apply, no damping (the muscles set every body's velocity each step), and contacts are found
// where the bodies are: no swept boxes, no continuous collision. The narrow phase only ever
// looks at where the bodies are, so the swept boxes only made pairs a step earlier, and the
// broadphase's pad does that already.
struct LeanWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void applyGravity() override {}
  void predictUnconstraintMotion(btScalar) override {}
  void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }
};

}  // namespace

// Two ragdolls whose fists and feet meet the other body make a few dozen contact pairs at most.
// Bullet's default pools hold 4,096 of each and are zeroed when the world is made (a few
// milliseconds of fresh pages at start-up); past a pool's end it allocates as it needs.
btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

struct PhysicsWorld::Parts {
  btDefaultCollisionConfiguration configuration{SmallPools()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  LeanWorld world{&dispatcher, &broadphase, &solver, &configuration};
  SeparateRagdolls filter;
};

PhysicsWorld::PhysicsWorld() : parts_(std::make_unique<Parts>()) {
  // The muscles hold the bodies up as the animation does; weight would only make them sag.
  parts_->world.setGravity(btVector3(0.0f, 0.0f, 0.0f));
  parts_->world.getPairCache()->setOverlapFilterCallback(&parts_->filter);
  // Warm-started from the last step; the muscles, not the solver, hold the pose.
  parts_->world.getSolverInfo().m_numIterations = 3;
  parts_->world.getDispatchInfo().m_useContinuous = false;
  parts_->dispatcher.setNearCallback(&NearPairs);
  // Two ragdolls make one or two islands: solving them in one batch spares the sorting.
  parts_->world.getSimulationIslandManager()->setSplitIslands(false);
  // Limbs move a few centimetres a frame; a wider pad around each body's box (Bullet's
  // default is 5 cm) spares most re-insertions into the broadphase tree, and the near-pair
  // test above keeps the wider pairs out of the narrow phase.
  gDbvtMargin = kBroadphasePad;
}

PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::Enabled() { return g_enabled; }
void PhysicsWorld::SetEnabled(bool enabled) { g_enabled = enabled; }

btDiscreteDynamicsWorld& PhysicsWorld::Bullet() { return parts_->world; }

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  Engine::InstallStep(FrameStep::Physics, &PhysicsWorld::Step);
  auto& slot = Worlds()[&engine];
  if (!slot) slot.reset(new PhysicsWorld());
  return *slot;
}

PhysicsWorld* PhysicsWorld::Find(const Engine& engine) {
  auto& all = Worlds();
  auto it = all.find(&engine);
  return it == all.end() ? nullptr : it->second.get();
}

void PhysicsWorld::Step(Engine& engine) {
  PhysicsWorld* world = Find(engine);
  if (!world) return;
  world->stepping_ = true;
  world->Advance(engine.GetClock().FrameTime());
  world->stepping_ = false;
  if (world->solvers_.empty()) Worlds().erase(&engine);
}

void PhysicsWorld::Add(PhysicalRagdollSolver& solver) {
  if (std::find(solvers_.begin(), solvers_.end(), &solver) == solvers_.end()) solvers_.push_back(&solver);
}

void PhysicsWorld::Remove(const Engine& engine, PhysicalRagdollSolver& solver) {
  auto& all = Worlds();
  auto it = all.find(&engine);
  if (it == all.end()) return;
  std::erase(it->second->solvers_, &solver);
  if (it->second->solvers_.empty() && !it->second->stepping_) all.erase(it);
}

int PhysicsWorld::BodyCount() const { return parts_->world.getNumCollisionObjects(); }

void PhysicsWorld::FollowCentre(const std::vector<PhysicalRagdollSolver*>& live) {
  Vec3 sum(0.0f);
  int n = 0;
  for (PhysicalRagdollSolver* s : live) {
    sum += s->RootPosition();
    ++n;
  }
  if (n == 0) return;
  const Vec3 centre = sum / static_cast<float>(n);
  if (!originSet_) {
    origin_ = centre;
    originSet_ = true;
    return;
  }
  if (glm::length(centre - origin_) > kOriginRange) MoveOrigin(centre);
}

void PhysicsWorld::MoveOrigin(Vec3 origin) {
  const Vec3 shift = origin_ - origin;
  origin_ = origin;
  originSet_ = true;
  for (PhysicalRagdollSolver* s : solvers_) s->Shift(shift);
}

PhysicsWorld::Touching PhysicsWorld::Contacts() const {
  Touching out;
  const btCollisionDispatcher& dispatcher = parts_->dispatcher;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
    if (m.getNumContacts() == 0) continue;
    ++out.pairs;
    if (m.getBody0()->getUserIndex() != PhysicalRagdollSolver::kStrikerTag &&
        m.getBody1()->getUserIndex() != PhysicalRagdollSolver::kStrikerTag)
      ++out.withoutStriker;
  }
  return out;
}

void PhysicsWorld::PushFromStrikers() {
  btCollisionDispatcher& dispatcher = parts_->dispatcher;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
    if (m.getNumContacts() == 0) continue;
    btRigidBody* a = const_cast<btRigidBody*>(btRigidBody::upcast(m.getBody0()));
    btRigidBody* b = const_cast<btRigidBody*>(btRigidBody::upcast(m.getBody1()));
    if (!a || !b || a->getUserPointer() == b->getUserPointer()) continue;
    // The deepest point of the contact; its normal points from the second body to the first.
    int deepest = 0;
    for (int k = 1; k < m.getNumContacts(); ++k)
      if (m.getContactPoint(k).getDistance() < m.getContactPoint(deepest).getDistance()) deepest = k;
    const btManifoldPoint& point = m.getContactPoint(deepest);
    if (point.getDistance() > 0.0f) continue;
    for (int side = 0; side < 2; ++side) {
      btRigidBody& striker = side == 0 ? *a : *b;
      btRigidBody& struck = side == 0 ? *b : *a;
      if (striker.getUserIndex() != PhysicalRagdollSolver::kStrikerTag || struck.getInvMass() == 0.0f)
        continue;
      const btVector3 into = side == 0 ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
      const btScalar closing = (striker.getLinearVelocity() - struck.getLinearVelocity()).dot(into);
      if (closing <= 0.0f) continue;
      struck.applyCentralImpulse(into * (closing / struck.getInvMass()));
      auto* solver = static_cast<PhysicalRagdollSolver*>(struck.getUserPointer());
      if (closing > kBlowSpeed && solver) solver->Stagger();
    }
  }
}

void PhysicsWorld::Advance(float deltaTime) {
  if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) deltaTime = 0.0f;
  // Solvers are only removed with their objects, at the end of the frame, so this list holds.
  std::vector<PhysicalRagdollSolver*>& live = live_;
  live.clear();
  for (PhysicalRagdollSolver* s : solvers_)
    if (s->Prepare()) live.push_back(s);
  FollowCentre(live);
  for (PhysicalRagdollSolver* s : live) s->TakeTargets(deltaTime);
  const double h = 1.0 / kStepRate;
  pending_ += deltaTime;
  int steps = static_cast<int>(std::floor(pending_ / h + 1e-6));
  pending_ -= steps * h;
  if (pending_ < 0.0) pending_ = 0.0;
  if (steps > kMaxSubsteps) steps = kMaxSubsteps;
  for (int i = 0; i < steps; ++i) {
    const float along = static_cast<float>(i + 1) / static_cast<float>(steps);
    for (PhysicalRagdollSolver* s : live) s->Drive(static_cast<float>(h), along);
    parts_->world.stepSimulation(static_cast<btScalar>(h), 0);
    PushFromStrikers();
    ++substeps_;
  }
  for (PhysicalRagdollSolver* s : live) s->WriteBack();
}

}  // namespace fl
