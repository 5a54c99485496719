#pragma once
// Draws the 3D scene with the main camera: gradient sky, lit shapes, blob shadows, particles.
// Drawing is relative to the camera's place, so that a scene far from the world's zero looks
// the same as one near it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Screen.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/SceneLighting.h"

namespace fl {

class Engine;
class Mesh;
class SceneObject;
class Shape;
class SkyMaterial;

// Needs a current GL 3.3 core or GLES 3.0 context for its whole life. Shapes are drawn
// instanced, one draw per mesh kind (primitive proportions or custom mesh) and blending
// class. Draw leaves depth testing, blending and culling off, and no program or vertex
// array bound, for the passes after it. Steady-state frames allocate nothing.
class Renderer3D {
 public:
  // What the last Draw did, for tests and the bench.
  struct FrameStats {
    bool drewScene = false;  // false when there was no main camera or no screen
    int shapes = 0;          // shape instances drawn
    int meshKinds = 0;       // distinct meshes among them
    int drawCalls = 0;       // every draw call of the frame, sky and particles included
    int shadows = 0;         // blob shadows drawn
    int characters = 0;      // characters (skeletons) with parts that cast a shadow
    int shadowed = 0;        // those of them whose blob shadow was drawn
    int particles = 0;       // billboards drawn
    int gpuMeshes = 0;       // meshes held on the GPU after the frame, primitive and custom
  };

  // Sets up the buffers for the current context (`gles`: GLES 3.0 rather than GL 3.3 core);
  // nullptr with the reason when that fails. The shader programs are built later: each when
  // a frame first needs it, and from the second frame on one a frame until all are, so the
  // first frame (a loading screen without 3D) does not wait for them. A program that does not
  // build is logged once and the scene is not drawn from then on.
  static std::unique_ptr<Renderer3D> Create(bool gles, std::string* error);
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;
  ~Renderer3D();

  // Draws every active shape of the current and persistent scenes into the bound
  // framebuffer (already cleared) over `screen`, seen by Camera::Main(); nothing without one.
  // The scene's SkyMaterial is drawn behind the shapes; without one the clear shows there.
  void Draw(Engine& engine, const ScreenInfo& screen);
  const FrameStats& LastFrame() const { return stats_; }

  // Curved shapes get their level of detail as if `scale` times smaller on screen (1 by
  // default; more for coarser meshes where vertices are costly, as on a software rasteriser).
  void SetDetailScale(float scale) { detailScale_ = scale > 0.0f ? scale : 1.0f; }

 private:
  struct Instance {
    Mat4 model;
    Vec4 color;
    Vec4 emissive;  // rgb emissive, a smoothness
    Vec4 flags;     // x unlit, y use vertex colours, z specular exponent
  };
  struct GpuMesh {
    unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0;
    int indexCount = 0;
    bool doubleSided = false;
    bool hasColors = false;
    Vec3 boundsMin{-0.5f}, boundsMax{0.5f};
    std::weak_ptr<const Mesh> source;  // custom meshes: which mesh, to notice a new one
    unsigned version = 0;
    bool listed = false;   // in active_ this frame
    float largest = 0.0f;  // the widest instance this frame on screen, pixels
    std::vector<Instance> opaque, transparent;
    std::size_t opaqueOffset = 0, transparentOffset = 0;  // in the frame's instance buffer
  };
  // A box around something that casts a blob shadow, relative to the drawing origin.
  struct Bounds {
    Vec3 min{1e30f}, max{-1e30f};
    void Add(Vec3 lo, Vec3 hi) {
      min = glm::min(min, lo);
      max = glm::max(max, hi);
    }
  };
  struct Ground {
    float minX, maxX, minZ, maxZ, top;
  };
  struct ShadowInstance {
    Vec4 centre;  // x, ground height, z, strength
    Vec2 radius;  // along x and z
  };
  struct ParticleInstance {
    Vec4 positionSize;
    Vec4 color;
  };
  struct MeshProgram {
    unsigned id = 0;
    int viewProjection, cameraPosition, sunDirection, sunColor, skyAmbient, groundAmbient, rimColor, fogColor,
        fogRange;
  };
  struct SkyProgram {
    unsigned id = 0;
    int forward, right, up, top, horizon, bottom, spread, sunDirection, sunColor;
  };
  struct ShadowProgram {
    unsigned id = 0;
    int viewProjection, cameraPosition, fogRange, shadowColor;
  };
  struct ParticleProgram {
    unsigned id = 0;
    int viewProjection, cameraPosition, cameraRight, cameraUp, fogRange, fogColor, additive;
  };

  enum class Program { Shape, Shadow, Sky, Particle };

  Renderer3D() = default;
  bool Build(bool gles, std::string* error);
  bool BuildProgram(Program which, std::string* error);
  bool HasProgram(Program which) const;
  // Builds the program unless it exists; false when it (or an earlier one) did not build.
  bool EnsureProgram(Program which);
  void Collect(const SceneObject& object, int character);
  void AddShape(const Shape& shape, int character);
  GpuMesh* PrimitiveMesh(const Shape& shape, PrimitiveMeshes::Detail detail);
  GpuMesh* CustomMesh(const std::shared_ptr<const Mesh>& mesh);
  bool Upload(GpuMesh& gpu, const Mesh& mesh);
  void AddCaster(const Bounds& bounds, bool character);
  bool GroundUnder(float x, float z, float bottom, float tolerance, float* top) const;
  void DrawBatches(bool transparent);
  void PruneCustomMeshes();
  void ResetFrame();

  bool gles_ = false;
  bool broken_ = false;  // a program did not build: nothing is drawn
  MeshProgram mesh_;
  SkyProgram sky_;
  ShadowProgram shadow_;
  ParticleProgram particle_;
  unsigned emptyVao_ = 0;
  unsigned instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;  // bytes
  unsigned shadowVao_ = 0, shadowBuffer_ = 0;
  std::size_t shadowCapacity_ = 0;
  unsigned particleVao_ = 0, particleBuffer_ = 0;
  std::size_t particleCapacity_ = 0;

  std::vector<std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<PrimitiveMeshes::Key, GpuMesh*> primitiveMeshes_;
  std::unordered_map<const Mesh*, GpuMesh*> customMeshes_;
  std::vector<GpuMesh*> active_;
  std::vector<Instance> staging_;

  const SkyMaterial* foundSky_ = nullptr;
  const SceneLighting* foundLighting_ = nullptr;
  SceneLighting defaultLighting_;
  std::vector<Bounds> characters_;
  std::vector<Bounds> casters_;
  std::vector<Ground> grounds_;
  std::vector<ShadowInstance> shadows_;
  std::vector<ParticleInstance> additive_, alpha_;

  // The world point the frame is drawn relative to (the camera's place); every position below
  // and every position sent to the GPU is relative to it.
  glm::dvec3 origin_{0.0};
  // The camera of the frame being collected, for choosing levels of detail.
  Vec3 eyePosition_{0.0f}, eyeForward_{kForward};
  float pixelsPerUnit_ = 1.0f;  // on-screen pixels of one world unit at distance one
  float nearPlane_ = 0.1f;
  float detailScale_ = 1.0f;

  long long frame_ = 0;
  FrameStats stats_;
};

}  // namespace fl
