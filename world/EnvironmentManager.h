#pragma once
// Keeps the arena under the fighters endless: a pool of pieces made once, two of them
// active and chained end to start, the one behind the fighter recycled to the back of the
// pool; also sets the sky of the chosen environment set and hands out enemy spawn points.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class SceneObject;
class Transform;
}  // namespace fl

class EnvironmentManager : public fl::Component {
 public:
  // The sky of an environment set: colours straight up, level with the eye and straight down.
  struct Sky {
    fl::Color top{0.25f, 0.45f, 0.8f, 1.0f};
    fl::Color horizon{0.7f, 0.8f, 0.9f, 1.0f};
    fl::Color bottom{0.35f, 0.35f, 0.4f, 1.0f};
  };
  // How an environment set is lit; applied only when the set gives it.
  struct Lighting {
    bool authored = false;
    fl::Color skyAmbient{0.6f, 0.66f, 0.78f, 1.0f};
    fl::Color groundAmbient{0.4f, 0.36f, 0.34f, 1.0f};
    fl::Vec3 sunDirection{0.45f, 0.8f, -0.4f};
    fl::Color sunColor{1.0f, 0.95f, 0.86f, 1.0f};
    float sunIntensity = 0.85f;
    float fogStart = 20.0f;
    float fogEnd = 90.0f;
  };
  // One environment set of the normal mode: its piece templates (template names), sky and light.
  struct Environments {
    std::vector<std::string> prefabs;
    Sky skybox;
    Lighting lighting;
  };
  // A piece template of the video-map mode and how many copies of it the pool holds.
  struct Spawn {
    std::string prefab;
    int spawnNumber = 0;
  };

  // The single instance of the game scene; cleared when it goes.
  static EnvironmentManager* scr;

  bool useVideoMap = false;
  std::vector<Spawn> videoPrefabs;
  std::vector<Environments> environments;
  // Inactive pieces, used first in, first out.
  std::vector<fl::SceneObject*> deactiveEnv;
  // The active pieces (normally two).
  std::vector<fl::SceneObject*> activeEnv;
  // Enemy spawn points not yet handed out (video-map mode).
  std::vector<fl::Transform*> spawnPoints;
  fl::Transform* tPPos = nullptr;
  fl::Transform* tCEPos = nullptr;
  // The piece ahead of the fighter (the newest one).
  fl::SceneObject* curEnv = nullptr;
  // The piece the fighter is in.
  fl::SceneObject* oldEnv = nullptr;
  fl::Transform* curSpawnPos = nullptr;

  // Fills the pool with inactive pieces and sets the sky of the chosen set.
  void SpawnPool();
  // Makes the next pooled piece current and chains it to the end of the previous one.
  void ActivateEnv();
  // Takes the next spawn point not yet handed out into curSpawnPos, or none.
  void FindSpawnPos();
  fl::Transform* CurSpawnPos() const { return curSpawnPos; }

  // The sky set by the last SpawnPool of any manager (the default sky before that).
  static const Sky& CurrentSky();
  // Rounds to the nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2).
  static float RoundHalfToEven(float value);

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  // Returns the piece behind the fighter to the pool and chains the next one.
  void DeactiveEnv();
  // Takes the front of the pool out and makes it active; nullptr (logged once) when empty.
  fl::SceneObject* TakeFromPool();
  void AddSpawnPointsOf(fl::SceneObject& piece, bool skipKnown);
  // Makes the set's sky and light the scene's (the scene's sky and lighting components, added
  // to this object when the scene has none).
  void ApplySky(const Environments& set);
  void ReportOnce(int fault, std::string_view message);

  unsigned reported_ = 0;
};
