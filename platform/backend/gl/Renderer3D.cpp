/*
 * Draws one frame of the scene with instanced GL calls. Draw walks the objects through Collect and
 * AddShape, which fill instance lists per mesh and note grounds and shadow casters; AddCaster then
 * turns casters into discs on the ground. Drawing goes opaque shapes, shadows, sky, transparent
 * shapes, particles, and later steps rely on the depth the first one wrote. Positions are relative
 * to the camera's drawing origin. Uploaded meshes are owned by meshes_ and found through two maps,
 * while the other lists last one frame. The GL context must be current throughout, destruction
 * included.
 */
#include "platform/backend/gl/Renderer3D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/anim/Skeleton.h"
#include "platform/backend/gl/Gl.h"
#include "platform/backend/gl/GlProgram.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Shape.h"
#include "platform/render/SkyMaterial.h"

namespace fl {

namespace {

// Blob shadows: how far out from a caster's footprint, the widest one drawn (a larger shape
// is scenery, not a thing standing on the ground), and how high above the ground it fades.
constexpr float kShadowMargin = 0.06f;
// Applied to half the footprint before the margin is added: a caster 1 wide gets a radius of 0.5 *
// 1.12 + 0.06 = 0.62.
constexpr float kShadowSpread = 1.12f;
constexpr float kMaxShadowRadius = 4.0f;
// AddCaster adds the larger radius to this, so wide things keep a shadow higher up: with a radius
// of 0.62 it is gone at a height of 2.22.
constexpr float kShadowFadeHeight = 1.6f;
// A shape counts as ground when it is this flat (height over its narrower side) and wide.
constexpr float kGroundFlatness = 0.2f;
// With the flatness above, a box 5 wide and 2 deep counts as ground up to a height of 0.4.
constexpr float kGroundMinWidth = 1.0f;
// Used twice: how far a caster may sink into its ground, and how far its top must stand out of it
// to cast a shadow.
constexpr float kGroundTolerance = 0.05f;
// A fighter's soles may sink a little into the floor (an animated stance, a simulated flinch):
// its ground is found this far above its lowest point, so its shadow never drops out.
constexpr float kCharacterGroundTolerance = 0.15f;
// Curved shapes narrower than this on screen (pixels) are drawn with fewer vertices, and
// those wider than the other with more, so their outline stays round.
constexpr float kReducedDetailPixels = 56.0f;
constexpr float kFineDetailPixels = 280.0f;
// Frames between sweeps of GPU copies of custom meshes nobody holds any more.
constexpr long long kPruneInterval = 120;

// Attribute slots shared by the mesh shader and the vertex arrays.
enum : GLuint {
  // The numbers are repeated as layout locations in kMeshVertex, and Upload enables kModel to
  // kFlags as one run, so both must change together and the run must stay without gaps.
  kPosition = 0,
  kNormal = 1,
  kVertexColor = 2,
  kModel = 3,  // four columns: 3..6
  kBaseColor = 7,
  kEmissive = 8,
  kFlags = 9,
};

// One interleaved record of a mesh's vertex buffer; the attribute pointers in Upload take their
// offsets and stride from it.
struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec4 color;
};

// Dividing the normal by the squared column lengths undoes the scale twice, and the model matrix
// applies it once: with a scale of 2 along x the normal's x becomes 1/4 * 2 = 1/2. The length is
// left for the fragment stage to restore. In aFlags, x is unlit, y turns vertex colours on and z
// is the specular exponent.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aBaseColor;
layout(location = 8) in vec4 aEmissive;
layout(location = 9) in vec4 aFlags;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
flat out vec4 vEmissive;  // the same all over a shape
flat out float vUnlit;
flat out float vShininess;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // For a model made of rotation and scale this is the inverse transpose, without inverting.
  vec3 scale2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz),
                     dot(aModel2.xyz, aModel2.xyz));
  vNormal = mat3(model) * (aNormal / max(scale2, vec3(1e-12)));
  vWorld = world.xyz;
  vColor = aFlags.y > 0.5 ? aBaseColor * aColor : aBaseColor;
  vEmissive = aEmissive;
  vUnlit = aFlags.x;
  vShininess = aFlags.z;
  gl_Position = uViewProjection * world;
}
)";

// The normal is flipped on back faces, so double-sided meshes are lit on both. The shoulder leaves
// values up to 0.8 alone and squeezes the rest below 1: 1.8 becomes 0.8 + 1 / 6 = 0.967. Fog comes
// after it and also covers unlit shapes; its curve rises fast at first, so half way through the
// range it is already 0.75.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
flat in vec4 vEmissive;
flat in float vUnlit;
flat in float vShininess;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uRimColor;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec3 base = vColor.rgb;
  vec3 toEye = uCameraPosition - vWorld;
  float inverseDistance = inversesqrt(max(dot(toEye, toEye), 1e-10));
  float distance = dot(toEye, toEye) * inverseDistance;
  vec3 color;
  if (vUnlit > 0.5) {
    color = base + vEmissive.rgb;
  } else {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = toEye * inverseDistance;
    float ndl = dot(n, uSunDirection);
    // Wrapped, smoothed diffuse: the terminator is soft and the shadow side never goes flat.
    float wrap = clamp((ndl + 0.5) / 1.5, 0.0, 1.0);
    float diffuse = wrap * wrap * (3.0 - 2.0 * wrap);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    float smoothness = vEmissive.a;
    vec3 h = normalize(uSunDirection + v);
    float spec = pow(max(dot(n, h), 0.0), vShininess) * smoothness * 0.45 *
                 clamp(ndl * 3.0 + 0.3, 0.0, 1.0);
    float away = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    float rim = away * away * away * (0.6 + 0.4 * clamp(n.y + 0.5, 0.0, 1.0));
    color = base * (ambient + uSunColor * diffuse) + uSunColor * spec +
            uRimColor * rim * (0.4 + 0.6 * base) + vEmissive.rgb;
    // A soft shoulder instead of clipping, so bright lit faces keep their colour.
    vec3 over = max(color - 0.8, 0.0);
    color = min(color, vec3(0.8)) + over / (1.0 + over * 5.0);
  }
  float fog = clamp((distance - uFogRange.x) * uFogRange.y, 0.0, 1.0);
  color = mix(color, uFogColor, fog * (2.0 - fog));
  fragColor = vec4(color, vColor.a);
}
)";

// Needs no vertex buffer: ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), a triangle
// that contains the whole screen. uRight and uUp arrive already scaled to the field of view, so
// the interpolated direction matches the perspective of the shapes.
const char* const kSkyVertex = R"(
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vDirection;
void main() {
  // One triangle over the whole screen, on the far plane.
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vDirection = uForward + p.x * uRight + p.y * uUp;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// uSpread is the power that sets how quickly the horizon colour gives way: at a height of 0.5, a
// spread of 1 gives t = 0.5 and a spread of 4 gives 1 - 0.0625 = 0.94. The direction is normalised
// per pixel because interpolation changes its length.
const char* const kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uSpread;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDirection);
  float h = clamp(d.y, -1.0, 1.0);
  float t = 1.0 - pow(1.0 - abs(h), uSpread);
  vec3 color = mix(uHorizon, h >= 0.0 ? uTop : uBottom, t);
  // A faint glow around the sun.
  float sun = max(dot(d, uSunDirection), 0.0);
  color += uSunColor * (0.1 * pow(sun, 8.0) + 0.25 * pow(sun, 200.0));
  fragColor = vec4(color, 1.0);
}
)";

// Ids 0 to 3 give (-1,-1), (1,-1), (-1,1) and (1,1), the order a triangle strip needs, laid flat
// in x and z. The two radii stretch the square separately, so a long caster gets an oval. Fog
// weakens the shadow, as a full one would darken the fog colour in the distance.
const char* const kShadowVertex = R"(
layout(location = 0) in vec4 aCentre;
layout(location = 1) in vec2 aRadius;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec2 uFogRange;
out vec2 vLocal;
out float vStrength;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
  vec3 world = vec3(aCentre.x + corner.x * aRadius.x, aCentre.y, aCentre.z + corner.y * aRadius.y);
  float fog = clamp((length(uCameraPosition - world) - uFogRange.x) * uFogRange.y, 0.0, 1.0);
  vLocal = corner;
  vStrength = aCentre.w * (1.0 - fog);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The colour is premultiplied by a, which the blend function set in Draw expects. Half way out r2
// is 0.25, so 0.75 * sqrt(0.75) = 0.65 of the strength is left; at the rim it reaches 0, and the
// corners of the quad stay clear.
const char* const kShadowFragment = R"(
in vec2 vLocal;
in float vStrength;
uniform vec3 uShadowColor;
out vec4 fragColor;
void main() {
  float r2 = dot(vLocal, vLocal);
  float falloff = clamp(1.0 - r2, 0.0, 1.0);
  float a = vStrength * falloff * sqrt(falloff);
  fragColor = vec4(uShadowColor * a, a);
}
)";

// The corners are spread along the camera's right and up, so the quad faces the viewer. The fourth
// component of aPositionSize is the full width, hence the factor 0.5.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 aPositionSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec2 uFogRange;
out vec2 vLocal;
out vec4 vColor;
out float vFog;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, gl_VertexID < 2 ? -1.0 : 1.0);
  vec3 world = aPositionSize.xyz +
               (corner.x * uCameraRight + corner.y * uCameraUp) * (0.5 * aPositionSize.w);
  vLocal = corner;
  vColor = aColor;
  vFog = clamp((length(uCameraPosition - world) - uFogRange.x) * uFogRange.y, 0.0, 1.0);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// An additive particle fades to black in fog, because adding the fog colour would brighten the
// scene; a blended one turns into the fog colour instead. The core adds 0.45 at the centre but
// under 0.002 where body is 0.5.
const char* const kParticleFragment = R"(
in vec2 vLocal;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
uniform float uAdditive;
out vec4 fragColor;
void main() {
  float r2 = dot(vLocal, vLocal);
  float body = clamp(1.0 - r2, 0.0, 1.0);
  float soft = body * body;
  // A hot core makes small sparks read as light.
  vec3 color = vColor.rgb + vec3(0.45) * pow(body, 8.0);
  if (uAdditive > 0.5)
    fragColor = vec4(color * (vColor.a * soft * (1.0 - vFog)), 1.0);
  else
    fragColor = vec4(mix(color, uFogColor, vFog), vColor.a * soft);
}
)";

void SetVec3(GLint location, Vec3 v) { glUniform3f(location, v.x, v.y, v.z); }
void SetColor(GLint location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

// Uploads `bytes` into a stream buffer, growing it (to the next power of two) when needed.
void Stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes > capacity) {
    // Grows from at least 4096 bytes: a request for 10000 goes 4096, 8192, 16384. The capacity
    // does not shrink, so a steady scene soon keeps one size.
    std::size_t grown = std::max<std::size_t>(capacity, 4096);
    while (grown < bytes) grown *= 2;
    capacity = grown;
  }
  // Orphaning the old storage lets the driver keep drawing from it while this frame writes.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// The world box around the local box [lo, hi] placed by `model`.
void WorldBox(const Mat4& model, Vec3 lo, Vec3 hi, Vec3* outMin, Vec3* outMax) {
  const Vec3 centre = Vec3(model * Vec4(0.5f * (lo + hi), 1.0f));
  const Vec3 half = 0.5f * (hi - lo);
  // Taking absolute values of the matrix gives the box around the turned box without visiting its
  // eight corners: a unit box turned 45 degrees about y gets an extent of 0.5 * 0.707 + 0.5 *
  // 0.707 = 0.707 in x.
  Vec3 extent(0.0f);
  for (int axis = 0; axis < 3; ++axis)
    for (int column = 0; column < 3; ++column) extent[axis] += std::abs(model[column][axis]) * half[column];
  *outMin = centre - extent;
  *outMax = centre + extent;
}

}  // namespace

// The error pointer may be null here, while Build gets a real string to write to. When Build
// fails, the destructor of the abandoned renderer removes the GL objects already made.
std::unique_ptr<Renderer3D> Renderer3D::Create(bool gles, std::string* error) {
  std::unique_ptr<Renderer3D> renderer(new Renderer3D());
  std::string reason;
  if (!renderer->Build(gles, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return renderer;
}

bool Renderer3D::BuildProgram(Program which, std::string* error) {
  // Locations are looked up once per program rather than at each draw. A uniform the GLSL compiler
  // dropped gives -1, which the glUniform calls ignore.
  auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
  switch (which) {
    case Program::Shape:
      mesh_.id = BuildGlProgram(gles_, "shape", kMeshVertex, kMeshFragment, error);
      if (!mesh_.id) return false;
      mesh_.viewProjection = at(mesh_.id, "uViewProjection");
      mesh_.cameraPosition = at(mesh_.id, "uCameraPosition");
      mesh_.sunDirection = at(mesh_.id, "uSunDirection");
      mesh_.sunColor = at(mesh_.id, "uSunColor");
      mesh_.skyAmbient = at(mesh_.id, "uSkyAmbient");
      mesh_.groundAmbient = at(mesh_.id, "uGroundAmbient");
      mesh_.rimColor = at(mesh_.id, "uRimColor");
      mesh_.fogColor = at(mesh_.id, "uFogColor");
      mesh_.fogRange = at(mesh_.id, "uFogRange");
      return true;
    case Program::Shadow:
      shadow_.id = BuildGlProgram(gles_, "shadow", kShadowVertex, kShadowFragment, error);
      if (!shadow_.id) return false;
      shadow_.viewProjection = at(shadow_.id, "uViewProjection");
      shadow_.cameraPosition = at(shadow_.id, "uCameraPosition");
      shadow_.fogRange = at(shadow_.id, "uFogRange");
      shadow_.shadowColor = at(shadow_.id, "uShadowColor");
      return true;
    case Program::Sky:
      sky_.id = BuildGlProgram(gles_, "sky", kSkyVertex, kSkyFragment, error);
      if (!sky_.id) return false;
      sky_.forward = at(sky_.id, "uForward");
      sky_.right = at(sky_.id, "uRight");
      sky_.up = at(sky_.id, "uUp");
      sky_.top = at(sky_.id, "uTop");
      sky_.horizon = at(sky_.id, "uHorizon");
      sky_.bottom = at(sky_.id, "uBottom");
      sky_.spread = at(sky_.id, "uSpread");
      sky_.sunDirection = at(sky_.id, "uSunDirection");
      sky_.sunColor = at(sky_.id, "uSunColor");
      return true;
    case Program::Particle:
      particle_.id = BuildGlProgram(gles_, "particle", kParticleVertex, kParticleFragment, error);
      if (!particle_.id) return false;
      particle_.viewProjection = at(particle_.id, "uViewProjection");
      particle_.cameraPosition = at(particle_.id, "uCameraPosition");
      particle_.cameraRight = at(particle_.id, "uCameraRight");
      particle_.cameraUp = at(particle_.id, "uCameraUp");
      particle_.fogRange = at(particle_.id, "uFogRange");
      particle_.fogColor = at(particle_.id, "uFogColor");
      particle_.additive = at(particle_.id, "uAdditive");
      return true;
  }
  return false;
}

// A program id of 0 means not built yet, since BuildGlProgram returns 0 on failure and GL never
// hands 0 out.
bool Renderer3D::HasProgram(Program which) const {
  switch (which) {
    case Program::Shape:
      return mesh_.id != 0;
    case Program::Shadow:
      return shadow_.id != 0;
    case Program::Sky:
      return sky_.id != 0;
    case Program::Particle:
      return particle_.id != 0;
  }
  return false;
}

// Builds the program on first need. A failure sets broken_, which makes Draw return early from
// then on, so the error is logged once and not per frame.
bool Renderer3D::EnsureProgram(Program which) {
  if (HasProgram(which)) return true;
  if (broken_) return false;
  std::string error;
  if (BuildProgram(which, &error)) return true;
  Log::Error("The 3D scene will not be drawn: " + error);
  broken_ = true;
  return false;
}

// Prepares vertex arrays and buffers only; the shaders wait for EnsureProgram, which keeps
// start-up short. The error pointer must not be null.
bool Renderer3D::Build(bool gles, std::string* error) {
  gles_ = gles;
  // A core profile context refuses to draw without a vertex array bound, so the sky, which reads
  // no attributes, binds this empty one.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceBuffer_);

  glGenVertexArrays(1, &shadowVao_);
  glGenBuffers(1, &shadowBuffer_);
  glBindVertexArray(shadowVao_);
  glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                        reinterpret_cast<void*>(offsetof(ShadowInstance, centre)));
  // A divisor of 1 advances the attribute once per instance, so the four corners of a quad share
  // one record.
  glVertexAttribDivisor(0, 1);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                        reinterpret_cast<void*>(offsetof(ShadowInstance, radius)));
  glVertexAttribDivisor(1, 1);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleBuffer_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        reinterpret_cast<void*>(offsetof(ParticleInstance, positionSize)));
  glVertexAttribDivisor(0, 1);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(1, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    *error = fmt::format("setting up the 3D renderer failed (GL error 0x{:x})", static_cast<unsigned>(err));
    return false;
  }
  return true;
}

Renderer3D::~Renderer3D() {
  // GL ignores the name 0 in these calls, so a mesh or renderer that was only partly set up goes
  // through the same path.
  for (const auto& m : meshes_) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vertexBuffer);
    glDeleteBuffers(1, &m->indexBuffer);
  }
  const GLuint vaos[] = {emptyVao_, shadowVao_, particleVao_};
  const GLuint buffers[] = {instanceBuffer_, shadowBuffer_, particleBuffer_};
  glDeleteVertexArrays(3, vaos);
  glDeleteBuffers(3, buffers);
  for (GLuint program : {mesh_.id, sky_.id, shadow_.id, particle_.id})
    if (program) glDeleteProgram(program);
}

// Fills gpu from mesh, creating its GL objects the first time and refilling them later. An
// unusable mesh returns false before gpu is touched, so its earlier contents remain and the caller
// decides what to do with them.
bool Renderer3D::Upload(GpuMesh& gpu, const Mesh& mesh) {
  const size_t count = mesh.positions.size();
  if (count == 0 || mesh.indices.empty() || mesh.indices.size() % 3 != 0) return false;
  // An index past the vertices would make the driver read outside the buffer.
  for (std::uint32_t i : mesh.indices)
    if (i >= count) return false;

  // Normals or colours whose count differs from the positions are treated as absent, which keeps
  // the reads below inside their arrays.
  const bool hasNormals = mesh.normals.size() == count;
  gpu.hasColors = mesh.colors.size() == count;
  std::vector<Vertex> vertices(count);
  // Starts inside out, so the first vertex sets both corners; the check above guarantees at least
  // one.
  Vec3 lo(1e30f), hi(-1e30f);
  for (size_t i = 0; i < count; ++i) {
    vertices[i].position = mesh.positions[i];
    vertices[i].normal = hasNormals ? mesh.normals[i] : Vec3(0.0f);
    vertices[i].color = gpu.hasColors ? mesh.colors[i] : Color(1.0f);
    lo = glm::min(lo, mesh.positions[i]);
    hi = glm::max(hi, mesh.positions[i]);
  }
  if (!hasNormals) {
    // Smooth normals from the faces around each vertex, weighted by their area.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      // The length of this cross product is twice the triangle's area. Adding it without
      // normalising is what gives large faces more weight.
      const Vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
      vertices[a].normal += n;
      vertices[b].normal += n;
      vertices[c].normal += n;
    }
    for (Vertex& v : vertices) {
      const float length = glm::length(v.normal);
      // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise
      // and points up instead.
      v.normal = length > 1e-12f ? v.normal / length : kUp;
    }
  }
  gpu.boundsMin = lo;
  gpu.boundsMax = hi;
  gpu.indexCount = static_cast<int>(mesh.indices.size());
  gpu.version = mesh.version;

  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
  }
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  // The vertex array remembers its index buffer, so this binding has to happen while gpu.vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(kVertexColor);
  glVertexAttribPointer(kVertexColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  // Only switched on here. Their pointers depend on where this frame's instances lie in the shared
  // buffer, so DrawBatches sets them before each draw.
  for (GLuint slot = kModel; slot <= kFlags; ++slot) {
    glEnableVertexAttribArray(slot);
    glVertexAttribDivisor(slot, 1);
  }
  glBindVertexArray(0);
  return true;
}

// The returned mesh stays owned by meshes_. Pruning does not look at primitives, so one uploaded
// for a key remains until the renderer is destroyed.
Renderer3D::GpuMesh* Renderer3D::PrimitiveMesh(const Shape& shape, PrimitiveMeshes::Detail detail) {
  const PrimitiveMeshes::Key key =
      PrimitiveMeshes::KeyFor(shape.primitive, shape.size, shape.cornerRadius, detail);
  if (auto it = primitiveMeshes_.find(key); it != primitiveMeshes_.end()) return it->second;
  const auto mesh = PrimitiveMeshes::Get(shape.primitive, shape.size, shape.cornerRadius, detail);
  auto gpu = std::make_unique<GpuMesh>();
  if (!mesh || !Upload(*gpu, *mesh)) {
    // The null entry remembers the failure, so the same key is not generated and uploaded again
    // every frame.
    primitiveMeshes_.emplace(key, nullptr);
    return nullptr;
  }
  // A plane has no thickness, so its underside is drawn too instead of vanishing from below.
  gpu->doubleSided = shape.primitive == Shape::Primitive::Plane;
  // Stays valid while meshes_ grows, because the vector moves the unique_ptrs and not the meshes
  // they own.
  GpuMesh* raw = gpu.get();
  meshes_.push_back(std::move(gpu));
  primitiveMeshes_.emplace(key, raw);
  return raw;
}

Renderer3D::GpuMesh* Renderer3D::CustomMesh(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  // An unknown key creates a null entry, and the reference lets the code below fill it in place.
  GpuMesh*& slot = customMeshes_[mesh.get()];
  // The address alone is not proof: a new mesh can be allocated where a freed one was, and the
  // weak pointer tells them apart. The version catches edits made to the same mesh.
  if (slot && slot->source.lock() == mesh && slot->version == mesh->version) return slot;
  if (!slot) {
    meshes_.push_back(std::make_unique<GpuMesh>());
    slot = meshes_.back().get();
    slot->doubleSided = true;  // a made mesh need not be closed
  }
  slot->source = mesh;
  if (!Upload(*slot, *mesh)) {
    // Remembered as this version, so the warning comes once per edit, not per frame.
    slot->indexCount = 0;
    // AddShape skips a mesh with an index count of 0, so nothing stale from an earlier version is
    // drawn either.
    slot->version = mesh->version;
    Log::Warning(
        fmt::format("A custom mesh is not drawn: it has {} positions and {} indices, "
                    "some outside them or not whole triangles",
                    mesh->positions.size(), mesh->indices.size()));
  }
  return slot;
}

void Renderer3D::PruneCustomMeshes() {
  for (auto it = customMeshes_.begin(); it != customMeshes_.end();) {
    GpuMesh* gpu = it->second;
    // source is a weak pointer and does not keep the mesh alive; it expires with the last owner
    // elsewhere.
    if (gpu && !gpu->source.expired()) {
      ++it;
      continue;
    }
    if (gpu) {
      glDeleteVertexArrays(1, &gpu->vao);
      glDeleteBuffers(1, &gpu->vertexBuffer);
      glDeleteBuffers(1, &gpu->indexBuffer);
      meshes_.erase(
          std::find_if(meshes_.begin(), meshes_.end(), [&](const auto& m) { return m.get() == gpu; }));
    }
    it = customMeshes_.erase(it);
  }
}

// Goes depth first through the object and its children. character is the index of the nearest
// skeleton at or above the object, or -1. It is passed by value, so a skeleton found here covers
// this object and those below it but not its siblings.
void Renderer3D::Collect(const SceneObject& object, int character) {
  if (!object.ActiveInHierarchy()) return;
  const auto& components = object.Components();
  // Shapes wait for the second loop, so a skeleton listed after a shape on the same object still
  // claims it.
  for (const auto& c : components) {
    const Component* component = c.get();
    if (component->IsDestroyed() || !component->IsActive()) continue;
    if (dynamic_cast<const Shape*>(component)) continue;
    if (dynamic_cast<const Skeleton*>(component)) {
      character = static_cast<int>(characters_.size());
      characters_.emplace_back();
    } else if (const auto* sky = dynamic_cast<const SkyMaterial*>(component)) {
      // The first active one in walking order wins, and Draw visits the current scene before the
      // persistent one.
      if (!foundSky_) foundSky_ = sky;
    } else if (const auto* lighting = dynamic_cast<const SceneLighting*>(component)) {
      if (!foundLighting_) foundLighting_ = lighting;
    }
  }
  for (const auto& c : components)
    if (const auto* shape = dynamic_cast<const Shape*>(c.get());
        shape && !shape->IsDestroyed() && shape->IsActive())
      AddShape(*shape, character);
  for (const Transform* child : object.GetTransform().Children()) Collect(child->Owner(), character);
}

void Renderer3D::AddShape(const Shape& shape, int character) {
  const bool custom = shape.primitive == Shape::Primitive::Custom;
  Mat4 model = shape.GetTransform().LocalToWorldRelativeTo(origin_);
  // Primitive meshes fill a unit box, so the size goes into the matrix; a custom mesh brings its
  // own measures in its vertices.
  if (!custom) model = glm::scale(model, shape.size);
  GpuMesh* gpu = nullptr;
  Vec3 lo, hi;
  float pixels = 0.0f;
  auto onScreen = [&] {
    const Vec3 extent = hi - lo;
    // Depth along the viewing direction, held at the near plane or beyond, so that a shape level
    // with the eye or behind it does not divide by 0 or a negative number.
    const float depth = std::max(glm::dot(0.5f * (lo + hi) - eyePosition_, eyeForward_), nearPlane_);
    // A box 2 across at depth 10, with 900 pixels per unit, counts as 180 pixels.
    return std::max({extent.x, extent.y, extent.z}) / depth * pixelsPerUnit_;
  };
  if (custom) {
    gpu = CustomMesh(shape.mesh);
    if (!gpu || gpu->indexCount == 0) return;
    WorldBox(model, gpu->boundsMin, gpu->boundsMax, &lo, &hi);
    pixels = onScreen();
  } else {
    // The unit box every primitive mesh fills; the plane is flat in it.
    const float halfHeight = shape.primitive == Shape::Primitive::Plane ? 0.0f : 0.5f;
    WorldBox(model, -Vec3(0.5f, halfHeight, 0.5f), Vec3(0.5f, halfHeight, 0.5f), &lo, &hi);
    // Scaling here shifts both detail thresholds: with detailScale_ at 2, a shape 100 pixels wide
    // counts as 50 and gets the reduced mesh.
    pixels = onScreen() / detailScale_;
    const PrimitiveMeshes::Detail detail = pixels < kReducedDetailPixels ? PrimitiveMeshes::Detail::Reduced
                                           : pixels > kFineDetailPixels  ? PrimitiveMeshes::Detail::Fine
                                                                         : PrimitiveMeshes::Detail::Full;
    gpu = PrimitiveMesh(shape, detail);
    if (!gpu || gpu->indexCount == 0) return;
  }

  const Material& m = shape.material;
  Instance instance;
  instance.model = model;
  instance.color = m.baseColor;
  // Smoothness travels in the fourth component, where the fragment stage reads it. Clamping it
  // also bounds the exponent below: 2^2 = 4 at 0, 2^5 = 32 at 0.5 and 2^8 = 256 at 1.
  instance.emissive = Vec4(Vec3(m.emissive), std::clamp(m.smoothness, 0.0f, 1.0f));
  // The specular exponent is worked out here, once per shape rather than per vertex or pixel.
  instance.flags = Vec4(m.unlit ? 1.0f : 0.0f, m.useVertexColors && gpu->hasColors ? 1.0f : 0.0f,
                        std::exp2(2.0f + 6.0f * instance.emissive.a), 0.0f);
  (m.baseColor.a < 0.999f ? gpu->transparent : gpu->opaque).push_back(instance);
  // The flag keeps a mesh in active_ once, however many shapes use it this frame.
  if (!gpu->listed) {
    gpu->listed = true;
    gpu->largest = 0.0f;
    active_.push_back(gpu);
  }
  // Draw sorts the meshes by this width, so one large shape moves its whole batch later.
  gpu->largest = std::max(gpu->largest, pixels);

  const Vec3 extent = hi - lo;
  const float narrow = std::min(extent.x, extent.z);
  const bool flat = shape.primitive == Shape::Primitive::Plane ||
                    (extent.y <= kGroundFlatness * narrow && narrow >= kGroundMinWidth);
  // Shapes under a skeleton are kept out, so a character does not take a part of its own body for
  // the floor.
  if (character < 0 && flat) {
    // Stored as a level rectangle at the top of the world box, so a turned or tilted ground counts
    // with the box around it.
    grounds_.push_back({lo.x, hi.x, lo.z, hi.z, hi.y});
    return;  // ground receives shadows, it does not cast them
  }
  if (!shape.castsShadow) return;
  // The parts of a character join one box and so cast one shadow together, not one per limb.
  if (character >= 0) {
    characters_[static_cast<size_t>(character)].Add(lo, hi);
  } else {
    Bounds b;
    b.Add(lo, hi);
    casters_.push_back(b);
  }
}

// Looks through the grounds gathered this frame, so it gives a full answer only after the walk
// through the scenes has ended. When grounds exist but none fits, top is left as it was.
bool Renderer3D::GroundUnder(float x, float z, float bottom, float tolerance, float* top) const {
  if (grounds_.empty()) {
    // No ground in the scene: the floor is the world's y = 0 for whatever stands on or above
    // it, here relative to the drawing origin.
    *top = static_cast<float>(-origin_.y);
    return bottom >= *top - tolerance;
  }
  bool found = false;
  for (const Ground& g : grounds_) {
    if (x < g.minX || x > g.maxX || z < g.minZ || z > g.maxZ) continue;
    // Skips what lies above the caster, such as a platform over its head. With tops at 0 and 2 and
    // a tolerance of 0.05, a bottom at 1.98 finds 2 and a bottom at 1.5 finds 0.
    if (g.top > bottom + tolerance) continue;
    if (!found || g.top > *top) *top = g.top;
    found = true;
  }
  return found;
}

// Adds at most one disc to shadows_; the returns along the way mean no shadow, which Draw detects
// by comparing the size before and after.
void Renderer3D::AddCaster(const Bounds& b, bool character) {
  if (b.min.x > b.max.x) return;  // nothing was added
  const Vec2 radius =
      Vec2(0.5f * (b.max.x - b.min.x), 0.5f * (b.max.z - b.min.z)) * kShadowSpread + Vec2(kShadowMargin);
  // Compared after spread and margin: a footprint 7 wide gives 3.98 and passes, one 7.1 wide gives
  // 4.04 and does not.
  if (std::max(radius.x, radius.y) > kMaxShadowRadius) return;
  const float x = 0.5f * (b.min.x + b.max.x), z = 0.5f * (b.min.z + b.max.z);
  float ground = 0.0f;
  if (!GroundUnder(x, z, b.min.y, character ? kCharacterGroundTolerance : kGroundTolerance, &ground)) return;
  if (b.max.y <= ground + kGroundTolerance) return;  // lying flat in the ground
  // Soles sunk into the floor count as standing on it, so the shadow is not strengthened beyond
  // full.
  const float height = std::max(b.min.y - ground, 0.0f);
  // A disc of radius 0.6 under something 1.1 up keeps 1 - 1.1 / (1.6 + 0.6) = 0.5 of its strength.
  const float fade =
      std::clamp(1.0f - height / (kShadowFadeHeight + std::max(radius.x, radius.y)), 0.0f, 1.0f);
  const SceneLighting& lighting = foundLighting_ ? *foundLighting_ : defaultLighting_;
  const float strength = std::clamp(lighting.shadowStrength, 0.0f, 1.0f) * fade;
  if (strength <= 0.0f) return;
  // Lifted by 0.01 so the disc does not share the exact depth of the ground and flicker against
  // it.
  shadows_.push_back({Vec4(x, ground + 0.01f, z, strength), radius});
}

// Expects the mesh program in use and the frame's instances already in instanceBuffer_. Face
// culling is left as the last mesh needed it, so the caller turns it off afterwards.
void Renderer3D::DrawBatches(bool transparent) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  bool culling = true;
  glEnable(GL_CULL_FACE);
  for (GpuMesh* gpu : active_) {
    const auto& list = transparent ? gpu->transparent : gpu->opaque;
    if (list.empty()) continue;
    // Equal means the current state is wrong for this mesh: culling on for a double-sided one, or
    // off for a closed one. GL is called only on such a change.
    if (gpu->doubleSided == culling) {
      culling = !gpu->doubleSided;
      if (culling)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
    }
    glBindVertexArray(gpu->vao);
    // The offsets count instances. Shifting the attribute pointers selects the mesh's run, as
    // neither GL 3.3 nor GLES 3.0 can start an instanced draw at a later instance.
    const std::size_t base = (transparent ? gpu->transparentOffset : gpu->opaqueOffset) * sizeof(Instance);
    auto attribute = [&](GLuint slot, std::size_t offset) {
      glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offset));
    };
    // A matrix attribute occupies four slots, one per column.
    for (GLuint column = 0; column < 4; ++column)
      attribute(kModel + column, offsetof(Instance, model) + column * sizeof(Vec4));
    attribute(kBaseColor, offsetof(Instance, color));
    attribute(kEmissive, offsetof(Instance, emissive));
    attribute(kFlags, offsetof(Instance, flags));
    glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(list.size()));
    ++stats_.drawCalls;
  }
}

void Renderer3D::ResetFrame() {
  for (GpuMesh* gpu : active_) {
    gpu->opaque.clear();
    gpu->transparent.clear();
    gpu->listed = false;
  }
  active_.clear();
  characters_.clear();
  casters_.clear();
  grounds_.clear();
  shadows_.clear();
  additive_.clear();
  alpha_.clear();
  // Both point at components owned by the scene, which may be gone by the next frame, so they are
  // looked for afresh each time.
  foundSky_ = nullptr;
  foundLighting_ = nullptr;
}

void Renderer3D::Draw(Engine& engine, const ScreenInfo& screen) {
  // Reset before the early returns, so a frame that draws nothing does not show the numbers of the
  // one before.
  stats_ = FrameStats{};
  ++frame_;
  if (frame_ % kPruneInterval == 0) PruneCustomMeshes();
  // Counted again at the end when the frame draws, as collecting may upload new meshes.
  stats_.gpuMeshes = static_cast<int>(meshes_.size());
  // From the second frame on, one program not yet needed is built per frame, so that the
  // first frame does not wait for them and the later ones do not wait for all at once.
  if (frame_ > 1 && !broken_)
    for (Program p : {Program::Shape, Program::Shadow, Program::Sky, Program::Particle})
      if (!HasProgram(p)) {
        EnsureProgram(p);
        break;
      }
  if (broken_) return;
  const Camera* camera = Camera::Main();
  if (!camera || screen.width <= 0 || screen.height <= 0) return;

  ResetFrame();
  const Transform& eye = camera->GetTransform();
  // Everything of the frame is placed relative to the camera's own place, in double precision
  // until the difference is small: a fight a million units out is drawn like one at zero.
  origin_ = camera->DrawingOrigin();
  // A million units out, a float moves in steps of 0.0625, so the subtraction has to come before
  // the conversion.
  const Vec3 position = Vec3(eye.PrecisePosition() - origin_);
  const Vec3 forward = eye.Forward(), up = eye.Up(), right = eye.Right();
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
  // At 180 degrees the tangent below would blow up, and at 0 it would make pixelsPerUnit_ divide
  // by 0.
  const float fov = glm::radians(std::clamp(camera->FieldOfView(), 1.0f, 179.0f));
  const float nearPlane = std::max(camera->NearPlane(), 1e-3f);
  // Keeps the far plane away from the near one, since the projection divides by their distance.
  const float farPlane = std::max(camera->FarPlane(), nearPlane * 2.0f);
  const float tanHalf = std::tan(0.5f * fov);
  eyePosition_ = position;
  eyeForward_ = forward;
  nearPlane_ = nearPlane;
  // Pixels covered by one unit at depth 1: a screen 1080 high with a field of 60 degrees gives 540
  // / 0.577 = 935. AddShape needs this and the eye fields, so they are set before the walk.
  pixelsPerUnit_ = 0.5f * static_cast<float>(screen.height) / tanHalf;

  for (Scene* scene : {&engine.CurrentScene(), &engine.PersistentScene()})
    for (const SceneObject* root : scene->RootObjects()) Collect(*root, -1);
  // Shadows are placed only now, when the walk has gathered the grounds and the lighting that
  // AddCaster reads.
  for (const Bounds& b : characters_) {
    if (b.min.x > b.max.x) continue;  // casts no shadow
    const std::size_t before = shadows_.size();
    AddCaster(b, true);
    ++stats_.characters;
    stats_.shadowed += shadows_.size() > before ? 1 : 0;
  }
  for (const Bounds& b : casters_) AddCaster(b, false);
  ParticleSystem::ForEachEffect(engine, [&](const ParticleEffect& e) {
    const Vec3 anchor = Vec3(e.Anchor() - origin_);
    // The two blend modes need different GL state, so each gets its own list and later its own
    // draw call.
    auto& list = e.Blend() == ParticleEffectSettings::Blend::Additive ? additive_ : alpha_;
    for (const Particle& p : e.LiveParticles())
      if (p.size > 0.0f && p.color.a > 0.0f) list.push_back({Vec4(anchor + p.offset, p.size), p.color});
  });

  // The programs this frame draws with, built now if they were not yet.
  if ((!active_.empty() && !EnsureProgram(Program::Shape)) ||
      (!shadows_.empty() && !EnsureProgram(Program::Shadow)) || (foundSky_ && !EnsureProgram(Program::Sky)) ||
      ((!additive_.empty() || !alpha_.empty()) && !EnsureProgram(Program::Particle)))
    return;

  const SceneLighting& lighting = foundLighting_ ? *foundLighting_ : defaultLighting_;

  const Mat4 view = camera->ViewMatrixRelativeTo(origin_);
  const Mat4 viewProjection = glm::perspective(fov, aspect, nearPlane, farPlane) * view;
  // The world's axes (x right, y up, z forward) make the view a mirror of GL's, which turns
  // the screen winding of every outward face round.
  const bool mirrored = glm::determinant(glm::mat3(view)) < 0.0f;

  const Vec3 sun = lighting.SunDirection();
  const Color sunColor = lighting.sunColor * std::max(lighting.sunIntensity, 0.0f);
  const Color fogColor = lighting.FogColor(foundSky_, camera->BackgroundColor());
  const float fogSpan = lighting.fogEnd - lighting.fogStart;
  // Holds the start and one over the span: fog from 20 to 70 gives 0.02, so a distance of 45 is
  // half way. A span of 0 or less becomes a steep step at the start instead of a division by 0.
  const Vec2 fogRange(lighting.fogStart, fogSpan > 1e-4f ? 1.0f / fogSpan : 1e4f);

  // Small things first, so the depth test spares the rasteriser most of the ground under them.
  std::sort(active_.begin(), active_.end(),
            [](const GpuMesh* a, const GpuMesh* b) { return a->largest < b->largest; });
  // Every shape instance of the frame in one buffer, each mesh's run in one place.
  staging_.clear();
  for (GpuMesh* gpu : active_) {
    gpu->opaqueOffset = staging_.size();
    staging_.insert(staging_.end(), gpu->opaque.begin(), gpu->opaque.end());
    stats_.shapes += static_cast<int>(gpu->opaque.size() + gpu->transparent.size());
  }
  // A second pass puts the transparent runs behind the opaque ones. A mesh used both ways gets two
  // offsets into the same buffer.
  for (GpuMesh* gpu : active_) {
    gpu->transparentOffset = staging_.size();
    staging_.insert(staging_.end(), gpu->transparent.begin(), gpu->transparent.end());
  }
  stats_.meshKinds = static_cast<int>(active_.size());
  // One upload serves both DrawBatches calls, so the buffer must not be streamed into again before
  // the transparent pass.
  Stream(instanceBuffer_, instanceCapacity_, staging_.data(), staging_.size() * sizeof(Instance));

  // The state is set in full rather than assumed from whatever was drawn before.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glCullFace(GL_BACK);
  glFrontFace(mirrored ? GL_CW : GL_CCW);

  if (!active_.empty()) {
    glUseProgram(mesh_.id);
    glUniformMatrix4fv(mesh_.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    SetVec3(mesh_.cameraPosition, position);
    SetVec3(mesh_.sunDirection, sun);
    SetColor(mesh_.sunColor, sunColor);
    SetColor(mesh_.skyAmbient, lighting.skyAmbient);
    SetColor(mesh_.groundAmbient, lighting.groundAmbient);
    SetColor(mesh_.rimColor, lighting.rimColor * std::max(lighting.rimStrength, 0.0f));
    SetColor(mesh_.fogColor, fogColor);
    glUniform2f(mesh_.fogRange, fogRange.x, fogRange.y);
    DrawBatches(false);
    // Culling may still be on here, and the quads drawn next have no back that should be hidden.
    glDisable(GL_CULL_FACE);
  }

  // Shadows darken what is already on the ground; they never write depth.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  if (!shadows_.empty()) {
    Stream(shadowBuffer_, shadowCapacity_, shadows_.data(), shadows_.size() * sizeof(ShadowInstance));
    glUseProgram(shadow_.id);
    glUniformMatrix4fv(shadow_.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    SetVec3(shadow_.cameraPosition, position);
    glUniform2f(shadow_.fogRange, fogRange.x, fogRange.y);
    // Tinted towards the ground's bounce light rather than pure black.
    SetColor(shadow_.shadowColor, lighting.groundAmbient * 0.15f);
    // Matches the premultiplied output of kShadowFragment: the result is the shadow colour times
    // a, plus the ground times 1 - a.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the discs towards the viewer in depth, so they win over the ground just
    // beneath them even far away.
    glPolygonOffset(-1.0f, -2.0f);
    glBindVertexArray(shadowVao_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows_.size()));
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats_.drawCalls;
    stats_.shadows = static_cast<int>(shadows_.size());
  }

  // The sky only where nothing was drawn: after the opaque shapes, on the far plane. Without
  // a sky the camera's background colour (the clear) stays.
  glDisable(GL_BLEND);
  if (foundSky_) {
    const SkyMaterial& sky = *foundSky_;
    // The sky lies at depth 1, the same as a buffer cleared to 1, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glUseProgram(sky_.id);
    SetVec3(sky_.forward, forward);
    // At distance 1 the screen reaches tanHalf upwards and tanHalf * aspect sideways, so these
    // vectors make the sky's corners meet the view's.
    SetVec3(sky_.right, right * (tanHalf * aspect));
    SetVec3(sky_.up, up * tanHalf);
    SetColor(sky_.top, sky.top);
    SetColor(sky_.horizon, sky.horizon);
    SetColor(sky_.bottom, sky.bottom);
    // An exponent of 0 would paint the whole sky in the horizon colour.
    glUniform1f(sky_.spread, std::max(sky.horizonSpread, 0.01f));
    SetVec3(sky_.sunDirection, sun);
    SetColor(sky_.sunColor, sunColor);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthFunc(GL_LESS);
  }

  // See-through shapes over everything solid, without hiding each other.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (!active_.empty()) {
    // Uniforms stay with their program, so the values set for the opaque pass still hold. Depth
    // writing is still off from the shadows, but the test is on, so solid shapes hide what lies
    // behind them.
    glUseProgram(mesh_.id);
    DrawBatches(true);
    glDisable(GL_CULL_FACE);
  }

  if (!additive_.empty() || !alpha_.empty()) {
    glUseProgram(particle_.id);
    glUniformMatrix4fv(particle_.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    SetVec3(particle_.cameraPosition, position);
    SetVec3(particle_.cameraRight, right);
    SetVec3(particle_.cameraUp, up);
    glUniform2f(particle_.fogRange, fogRange.x, fogRange.y);
    SetColor(particle_.fogColor, fogColor);
    glBindVertexArray(particleVao_);
    // Blended particles go first, so additive ones brighten the result instead of being covered.
    // Both lists share one buffer, so each is streamed right before its own draw.
    for (const bool additive : {false, true}) {
      const auto& list = additive ? additive_ : alpha_;
      if (list.empty()) continue;
      Stream(particleBuffer_, particleCapacity_, list.data(), list.size() * sizeof(ParticleInstance));
      glUniform1f(particle_.additive, additive ? 1.0f : 0.0f);
      if (additive)
        glBlendFunc(GL_ONE, GL_ONE);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.size()));
      ++stats_.drawCalls;
      stats_.particles += static_cast<int>(list.size());
    }
  }

  // Puts the changed state back to GL's defaults, so drawing that follows does not inherit the
  // blending, winding or depth settings of the scene.
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glFrontFace(GL_CCW);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  stats_.gpuMeshes = static_cast<int>(meshes_.size());
  // Set only here, so it tells a finished scene from a frame that returned early.
  stats_.drewScene = true;
}

}  // namespace fl
