/*
 * Keeps two arena pieces in play by moving pieces between two lists, deactiveEnv and activeEnv.
 * SpawnPool has to run first to fill the pool, then ActivateEnv once to place the opening pair.
 * After that OnUpdate watches the fighter and calls DeactiveEnv, which retires the rear piece and
 * has ActivateEnv chain the next. In video-map mode the pieces also feed spawnPoints, which
 * FindSpawnPos empties from the front.
 */
#include "world/EnvironmentManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/SA.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/SceneLighting.h"
#include "platform/render/SkyMaterial.h"
#include "world/EnvironmentScript.h"

EnvironmentManager* EnvironmentManager::scr = nullptr;

namespace {

// Each value is a bit position in reported_, so the values must stay distinct and below the bit
// width of unsigned.
enum Fault : int {
  kNoSets = 0,
  kMissingTemplate,
  kSmallPool,
  kEmptyPool,
  kNoCurrentEnemy,
  kNoMarker,
};

// How far past the origin of the piece ahead the fighter goes before the piece behind it
// is recycled, in world units.
constexpr float kRecycleDistance = 5.0f;

// Held outside the manager so that CurrentSky works before one exists and after it is gone.
EnvironmentManager::Sky g_currentSky;

// A remainder in [0, size) also for negative levels.
std::size_t FloorMod(long long value, std::size_t size) {
  // The built-in remainder takes the sign of the level: -1 % 3 is -1, and adding 3 gives 2. The
  // size must not be zero, which SpawnPool checks first.
  long long r = value % static_cast<long long>(size);
  if (r < 0) r += static_cast<long long>(size);
  return static_cast<std::size_t>(r);
}

const EnvironmentScript* MarkerOf(const fl::SceneObject* piece) {
  return piece ? piece->GetComponent<EnvironmentScript>() : nullptr;
}

}  // namespace

const EnvironmentManager::Sky& EnvironmentManager::CurrentSky() { return g_currentSky; }

float EnvironmentManager::RoundHalfToEven(float value) {
  if (!std::isfinite(value)) return value;
  const float floor = std::floor(value);
  // Floor keeps the fraction non-negative for negative values too: -2.5 gives -3 and 0.5, and as
  // -3 is odd the result is -2.
  const float frac = value - floor;
  if (frac < 0.5f) return floor;
  if (frac > 0.5f) return floor + 1.0f;
  return std::fmod(floor, 2.0f) == 0.0f ? floor : floor + 1.0f;
}

void EnvironmentManager::OnCreate() { scr = this; }

void EnvironmentManager::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void EnvironmentManager::ReportOnce(int fault, std::string_view message) {
  const unsigned bit = 1u << fault;
  if (reported_ & bit) return;
  reported_ |= bit;
  fl::Log::Error(message);
}

void EnvironmentManager::ApplySky(const Environments& set) {
  g_currentSky = set.skybox;
  fl::SkyMaterial* sky = GetScene().FindComponent<fl::SkyMaterial>();
  if (!sky) sky = &Owner().AddComponent<fl::SkyMaterial>();
  sky->top = set.skybox.top;
  sky->horizon = set.skybox.horizon;
  sky->bottom = set.skybox.bottom;
  if (fl::Camera* camera = fl::Camera::Main()) camera->SetBackgroundColor(set.skybox.horizon);
  // A set without its own lighting leaves the scene's light and fog as they are; the sky above is
  // applied either way.
  if (!set.lighting.authored) return;
  fl::SceneLighting* light = GetScene().FindComponent<fl::SceneLighting>();
  if (!light) light = &Owner().AddComponent<fl::SceneLighting>();
  light->skyAmbient = set.lighting.skyAmbient;
  light->groundAmbient = set.lighting.groundAmbient;
  light->sunDirection = set.lighting.sunDirection;
  light->sunColor = set.lighting.sunColor;
  light->sunIntensity = set.lighting.sunIntensity;
  light->fogStart = set.lighting.fogStart;
  light->fogEnd = set.lighting.fogEnd;
}

void EnvironmentManager::SpawnPool() {
  auto addCopy = [this](const std::string& prefab) {
    if (!fl::Templates::Has(prefab)) {
      ReportOnce(
          kMissingTemplate,
          fmt::format("Environment: no piece template named '{}'; it is left out of the pool", prefab));
      return;
    }
    fl::SceneObject* copy = fl::Templates::Instantiate(prefab, &GetTransform());
    if (!copy) return;
    // Copies stay hidden until ActivateEnv has put them in place.
    copy->SetActive(false);
    deactiveEnv.push_back(copy);
  };

  if (useVideoMap) {
    for (const Spawn& entry : videoPrefabs)
      for (int i = 0; i < entry.spawnNumber; ++i) addCopy(entry.prefab);
  } else if (environments.empty()) {
    ReportOnce(kNoSets, "Environment: no environment sets; the arena stays empty");
  } else {
    const Environments& set = environments[FloorMod(StandardAssets::SA::GetLevel(), environments.size())];
    ApplySky(set);
    // Whole rounds keep the set's order: prefabs A and B give A, B, A, B, A, B, so the two take
    // turns as the pool is used up.
    for (int round = 0; round < 3; ++round)
      for (const std::string& prefab : set.prefabs) addCopy(prefab);
  }
  if (deactiveEnv.size() < 2)
    ReportOnce(kSmallPool, fmt::format("Environment: the pool holds {} pieces, at least two are needed",
                                       deactiveEnv.size()));
}

fl::SceneObject* EnvironmentManager::TakeFromPool() {
  if (deactiveEnv.empty()) {
    ReportOnce(kEmptyPool, "Environment: the pool of pieces is empty; no piece is chained");
    return nullptr;
  }
  fl::SceneObject* piece = deactiveEnv.front();
  deactiveEnv.erase(deactiveEnv.begin());
  activeEnv.push_back(piece);
  return piece;
}

void EnvironmentManager::AddSpawnPointsOf(fl::SceneObject& piece, bool skipKnown) {
  const EnvironmentScript* marker = MarkerOf(&piece);
  if (!marker) return;
  for (fl::Transform* point : marker->enemySpawnPoints) {
    if (!point) continue;
    // A recycled piece may still have points waiting in the queue; these are not queued twice,
    // while points already handed out go in again.
    if (skipKnown && std::find(spawnPoints.begin(), spawnPoints.end(), point) != spawnPoints.end()) continue;
    spawnPoints.push_back(point);
  }
}

void EnvironmentManager::ActivateEnv() {
  if (oldEnv) {
    // Without a piece to chain the pair stays as it is, so that the next call can still chain.
    if (deactiveEnv.empty()) {
      ReportOnce(kEmptyPool, "Environment: the pool of pieces is empty; no piece is chained");
      return;
    }
    // The piece ahead becomes the one the fighter is in. The caller must have put the former
    // oldEnv back in the pool, as DeactiveEnv does, because its pointer is overwritten here.
    oldEnv = curEnv;
    curEnv = nullptr;
  } else {
    fl::SceneObject* first = TakeFromPool();
    if (!first) return;
    oldEnv = first;
    // In double, so that the pieces meet the enemies' places exactly however far out.
    double z = 0.0;
    double spacing = 0.0;
    EnemyManager* queue = EnemyManager::scr;
    if (queue && queue->CurrentEnemy()) {
      z = queue->CurrentEnemy()->GetTransform().PrecisePosition().z;
      spacing = queue->distBetweenEnemies;
    } else {
      ReportOnce(kNoCurrentEnemy,
                 "Environment: the first piece is placed without a current enemy, at the origin");
      if (queue) spacing = queue->distBetweenEnemies;
    }
    // The first piece starts one enemy spacing before the current enemy: an enemy at z 30 with a
    // spacing of 10 puts it at 20.
    oldEnv->GetTransform().SetPrecisePosition(glm::dvec3(0.0, 0.0, z - spacing));
    oldEnv->SetActive(true);
    if (useVideoMap) AddSpawnPointsOf(*oldEnv, false);
  }

  curEnv = TakeFromPool();
  if (!curEnv) return;
  if (useVideoMap) AddSpawnPointsOf(*curEnv, true);

  const EnvironmentScript* marker = MarkerOf(oldEnv);
  fl::Transform& cur = curEnv->GetTransform();
  if (marker && marker->endP) {
    cur.SetPrecisePosition(marker->endP->PrecisePosition());
    cur.SetRotation(fl::LookRotation(marker->FindDir(), fl::kUp));
  } else {
    ReportOnce(kNoMarker, "Environment: a piece has no end point; the next one is put at its origin");
    cur.SetPrecisePosition(oldEnv->GetTransform().PrecisePosition());
  }
  fl::Vec3 euler = cur.EulerAngles();
  // The read-back angle carries the conversion's rounding noise; the yaw is taken to a
  // thousandth of a degree first, so that halves go to the even degree.
  euler.y = RoundHalfToEven(std::round(euler.y * 1000.0f) / 1000.0f);
  cur.SetEulerAngles(euler);
  curEnv->SetActive(true);
}

void EnvironmentManager::OnUpdate() {
  if (!curEnv || !oldEnv) return;
  PlayerController* player = PlayerController::scr;
  if (!player) return;
  fl::Transform& p = player->GetTransform();
  if (useVideoMap) {
    tPPos = &p;
    tCEPos = &curEnv->GetTransform();
    // The difference is taken in double and only then narrowed, so it stays accurate far from the
    // origin. Projecting it on the fighter's forward direction lets the test work whichever way
    // the path turns.
    if (glm::dot(tPPos->Forward(), fl::Vec3(tCEPos->PrecisePosition() - tPPos->PrecisePosition())) <
        -kRecycleDistance)
      DeactiveEnv();
  } else if (curEnv->GetTransform().PrecisePosition().z < p.PrecisePosition().z - kRecycleDistance) {
    // Only z counts in this mode: a piece with its origin at 40 triggers this once the fighter
    // passes 45.
    DeactiveEnv();
  }
}

void EnvironmentManager::DeactiveEnv() {
  // Returning the piece first means ActivateEnv cannot find the pool empty. With two pieces in
  // all, this same one is chained again at once, so it must be hidden before that call.
  deactiveEnv.push_back(oldEnv);
  std::erase(activeEnv, oldEnv);
  oldEnv->SetActive(false);
  ActivateEnv();
}

void EnvironmentManager::FindSpawnPos() {
  if (spawnPoints.empty()) {
    curSpawnPos = nullptr;
    return;
  }
  curSpawnPos = spawnPoints.front();
  spawnPoints.erase(spawnPoints.begin());
}
