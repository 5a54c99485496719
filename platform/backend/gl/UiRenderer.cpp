/*
 * Turns the laid-out interface elements of a frame into textured or shader-drawn quads and submits
 * them to OpenGL in batches. Draw runs Build, which walks the elements in draw order, maps each
 * into pixel or camera-relative world space and appends its vertices to the current batch; Submit
 * then uploads them all at once and issues one draw call per batch. Glyphs are rasterised on
 * demand into one shared atlas, and if that fills up during Build it is cleared and Build runs
 * once more before anything is submitted. Shapes carry no texture: the fragment shader computes
 * their edges from distances. A current GL context is needed throughout.
 */
#include "platform/backend/gl/UiRenderer.h"

#include <fmt/format.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/gl/Gl.h"
#include "platform/backend/gl/GlProgram.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace fl {

namespace {

// Side of the square single-channel glyph texture, in texels. With padding on both sides, the
// largest glyph that fits is 1022 texels wide or high.
constexpr int kAtlasSize = 1024;
constexpr int kAtlasPadding = 1;         // empty texels around each glyph, so filtering never bleeds
constexpr float kFocusRingWidth = 3.0f;  // canvas units
constexpr Color kFocusRingColor{0.30f, 0.65f, 1.0f, 0.95f};

// Shape kinds the fragment shader understands.
enum Kind : int { kGlyph = 0, kBox = 1, kCircle = 2, kRing = 3, kFirstSprite = 10 };

// The order is tied to the shader: a sprite's kind is kFirstSprite plus its index here, so "coin"
// is 10 and "hand" is 15, and sprite() tests those same numbers. "gear" is 16 and is reached by
// the final return there, so a name added at the end needs its own branch in front of that return.
constexpr std::array<std::string_view, 7> kSprites = {"coin", "heart", "fist", "arrow",
                                                      "lock", "hand",  "gear"};

// Exact, case-sensitive match; an unknown name gives -1, which DrawImage takes as "use the shape
// hint instead".
int SpriteIndex(std::string_view name) {
  for (std::size_t i = 0; i < kSprites.size(); ++i)
    if (kSprites[i] == name) return static_cast<int>(i);
  return -1;
}

// One corner of a quad, sent to GL as it lies in memory: 17 floats with no gaps. Init describes
// this layout through offsetof, and the shader reads halfW, halfH, radius and kind as the single
// vec4 aShape, so those four must stay adjacent and in this order. Everything except position,
// local coordinates and colour goes through unblended and must be equal on all four corners.
struct Vertex {
  float x, y, z;
  float u, v;  // glyphs: atlas coordinates; shapes: canvas units from the shape's centre
  float r, g, b, a;
  float halfW, halfH;  // shapes: half size in canvas units
  float radius;        // corner radius (boxes and rings)
  float kind;
  float fill[4];  // method, amount, origin, clockwise (rings: the ring's width)
};

// Shape and fill values are passed on as `flat`, because a kind or fill method interpolated across
// the quad could round to a different number. Since the four corners carry equal values, it does
// not matter which corner a triangle takes them from.
const char* kVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aFill;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vFill;
void main() {
  vLocal = aLocal;
  vColor = aColor;
  vShape = aShape;
  vFill = aFill;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Distances are in the units of the point; `w` is the size of one pixel in those units, so
// every edge is anti-aliased over one pixel on screen whatever the scale or perspective.
// Built twice: with SPRITES defined it also draws the sprites and radial fills. A rasteriser
// on the CPU runs every branch of a shader for every pixel, so the quads that need neither
// (nearly all) are drawn by the program without that code.
const char* kFragmentBody = R"(
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vFill;
uniform sampler2D uAtlas;
out vec4 fragColor;

const float kTau = 6.2831853;

float cover(float d, float w) { return clamp(0.5 - d / w, 0.0, 1.0); }

float sdBox(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h) - r;
}

float cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

float sdTriangle(vec2 p, vec2 a, vec2 b, vec2 c) {
  vec2 e0 = b - a, e1 = c - b, e2 = a - c;
  vec2 v0 = p - a, v1 = p - b, v2 = p - c;
  vec2 q0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 q1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 q2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float d = sqrt(min(dot(q0, q0), min(dot(q1, q1), dot(q2, q2))));
  float s0 = cross2(e0, v0), s1 = cross2(e1, v1), s2 = cross2(e2, v2);
  bool inside = (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0);
  return inside ? -d : d;
}

#ifdef SPRITES
// A flat sprite: the silhouette in full colour with a darker rim and darker detail lines.
vec4 silhouette(float d, float detail, float w) {
  float shade = mix(0.6, 1.0, cover(d + 0.1, w));
  shade = mix(shade, 0.6, cover(detail, w));
  return vec4(vec3(shade), cover(d, w));
}

vec4 coin(vec2 q, float w) {
  float r = length(q);
  vec3 rim = vec3(0.80, 0.52, 0.10);
  vec3 face = vec3(1.0, 0.80, 0.24);
  vec3 col = mix(rim, face, cover(r - 0.74, w));
  col = mix(col, rim, 0.55 * cover(abs(r - 0.56) - 0.035, w));
  float shine = 1.0 - smoothstep(0.0, 0.32, length((q - vec2(-0.30, 0.34)) * vec2(1.0, 1.7)));
  col = mix(col, vec3(1.0, 0.97, 0.86), 0.85 * shine);
  return vec4(col, cover(r - 0.96, w));
}

// A union that rounds the seam, so the rim does not show inside where two parts meet.
float smoothUnion(float a, float b, float k) {
  float h = max(k - abs(a - b), 0.0) / k;
  return min(a, b) - h * h * k * 0.25;
}

vec4 heart(vec2 q, float w) {
  q.y -= 0.04;
  float lobes = smoothUnion(length(q - vec2(-0.36, 0.3)) - 0.5, length(q - vec2(0.36, 0.3)) - 0.5, 0.1);
  float d = smoothUnion(lobes, sdTriangle(q, vec2(-0.8, 0.2), vec2(0.8, 0.2), vec2(0.0, -0.86)), 0.2);
  return silhouette(d, 1.0, w);
}

vec4 fist(vec2 q, float w) {
  float palm = sdBox(q - vec2(0.0, -0.24), vec2(0.64, 0.5), 0.24);
  float fingers = 1e5, seams = 1e5;
  for (int i = 0; i < 4; ++i) {
    float f = sdBox(q - vec2(-0.48 + 0.32 * float(i), 0.38), vec2(0.15, 0.28), 0.14);
    fingers = min(fingers, f);
    if (q.y > 0.12) seams = min(seams, abs(f) - 0.035);
  }
  float thumb = sdSegment(q, vec2(-0.56, -0.04), vec2(0.22, -0.04), 0.15);
  float detail = min(seams, abs(thumb) - 0.035);
  return silhouette(min(palm, fingers), detail, w);
}

vec4 arrow(vec2 q, float w) {
  float head = sdTriangle(q, vec2(0.0, 0.94), vec2(-0.8, 0.06), vec2(0.8, 0.06));
  float shaft = sdBox(q - vec2(0.0, -0.44), vec2(0.28, 0.5), 0.06);
  return silhouette(min(head, shaft), 1.0, w);
}

vec4 lock(vec2 q, float w) {
  float body = sdBox(q - vec2(0.0, -0.34), vec2(0.66, 0.52), 0.14);
  vec2 s = q - vec2(0.0, 0.18);
  float arc = s.y >= 0.0 ? abs(length(s) - 0.42) - 0.12 : 1e5;
  float legs = min(sdSegment(s, vec2(-0.42, 0.0), vec2(-0.42, -0.3), 0.12),
                   sdSegment(s, vec2(0.42, 0.0), vec2(0.42, -0.3), 0.12));
  float hole = min(length(q - vec2(0.0, -0.26)) - 0.13,
                   sdBox(q - vec2(0.0, -0.48), vec2(0.05, 0.16), 0.03));
  return silhouette(min(body, min(arc, legs)), hole, w);
}

vec4 hand(vec2 q, float w) {
  float finger = sdSegment(q, vec2(-0.14, -0.1), vec2(-0.14, 0.76), 0.17);
  float palm = sdBox(q - vec2(0.08, -0.46), vec2(0.44, 0.36), 0.2);
  float thumb = sdSegment(q, vec2(-0.36, -0.42), vec2(-0.64, -0.06), 0.14);
  float knuckles = 1e5, seams = 1e5;
  for (int i = 0; i < 3; ++i) {
    float k = length(q - vec2(0.16 + 0.2 * float(i), -0.1 - 0.02 * float(i))) - 0.15;
    knuckles = min(knuckles, k);
    if (q.y > -0.2) seams = min(seams, abs(k) - 0.03);
  }
  float d = min(min(finger, palm), min(thumb, knuckles));
  float detail = min(seams, q.y < 0.0 ? abs(finger) - 0.03 : 1e5);
  return silhouette(d, detail, w);
}

// Eight square teeth round a wheel with a hole through the middle and a groove inside the rim.
vec4 gear(vec2 q, float w) {
  float r = length(q);
  const float sector = kTau / 8.0;
  float a = mod(atan(q.y, q.x) + 0.5 * sector, sector) - 0.5 * sector;
  vec2 t = r * vec2(cos(a), sin(a));  // the point turned onto the nearest tooth's axis
  float tooth = sdBox(t - vec2(0.8, 0.0), vec2(0.17, 0.2), 0.06);
  float d = max(min(r - 0.72, tooth), 0.3 - r);
  return silhouette(d, abs(r - 0.52) - 0.03, w);
}

vec4 sprite(int kind, vec2 q, float w) {
  if (kind == 10) return coin(q, w);
  if (kind == 11) return heart(q, w);
  if (kind == 12) return fist(q, w);
  if (kind == 13) return arrow(q, w);
  if (kind == 14) return lock(q, w);
  if (kind == 15) return hand(q, w);
  return gear(q, w);
}
#endif

// How much of the point the fill amount keeps (1 without a fill).
float fillMask(vec2 p, vec2 h, vec2 fw, float pw) {
  int method = int(vFill.x + 0.5);
  float amount = vFill.y;
  int origin = int(vFill.z + 0.5);
  if (method == 0 || amount >= 1.0) return 1.0;
  if (amount <= 0.0) return 0.0;
  if (method == 1 || method == 2) {
    float t = method == 1 ? p.x / (2.0 * h.x) + 0.5 : p.y / (2.0 * h.y) + 0.5;
    float tw = max(method == 1 ? fw.x / (2.0 * h.x) : fw.y / (2.0 * h.y), 1e-6);
    if (origin == 1) t = 1.0 - t;
    return clamp((amount - t) / tw + 0.5, 0.0, 1.0);
  }
#ifdef SPRITES
  vec2 start = origin == 0 ? vec2(0.0, -1.0) : origin == 1 ? vec2(1.0, 0.0)
             : origin == 2 ? vec2(0.0, 1.0) : vec2(-1.0, 0.0);
  float a = atan(cross2(start, p), dot(start, p));  // counter-clockwise from the start
  if (vFill.w > 0.5) a = -a;
  if (a < 0.0) a += kTau;
  float t = a / kTau;
  float tw = max(pw / (kTau * max(length(p), 1e-4)), 1e-6);
  return clamp((amount - t) / tw + 0.5, 0.0, 1.0) * clamp(t / tw + 0.5, 0.0, 1.0);
#else
  return 1.0;  // radial fills are drawn by the sprite program
#endif
}

void main() {
  int kind = int(vShape.w + 0.5);
  vec4 c = vColor;
  // Derivatives are taken once, outside any branch.
  vec2 fw = fwidth(vLocal);
  float pw = max(0.5 * (fw.x + fw.y), 1e-6);
  float glyph = texture(uAtlas, vLocal).r;
  if (kind == 0) {
    c.a *= glyph;
  } else {
    vec2 p = vLocal;
    vec2 h = max(vShape.xy, vec2(1e-4));
    float m = min(h.x, h.y);
    if (kind == 1) {
      c.a *= cover(sdBox(p, h, clamp(vShape.z, 0.0, m)), pw) * fillMask(p, h, fw, pw);
    } else if (kind == 2) {
      c.a *= cover(length(p) - m, pw) * fillMask(p, h, fw, pw);
    } else if (kind == 3) {
      float t = vFill.x;
      float d = sdBox(p, h, clamp(vShape.z, 0.0, m));
      c.a *= cover(abs(d - 0.5 * t) - 0.5 * t, pw);
    } else {
#ifdef SPRITES
      vec4 s = sprite(kind, p / m, pw / m);
      c.rgb *= s.rgb;
      c.a *= s.a * fillMask(p, h, fw, pw);
#endif
    }
  }
  fragColor = c;
}
)";

// Canvas points of one element (laid-out units, before its transform's scale and rotation)
// to the drawing space: pixels for an overlay canvas, world units for a world-space one.
struct Mapping {
  // Where canvas point (0, 0) lands. The two axes below are the steps for one canvas unit right
  // and up, with scale and rotation already in them.
  Vec3 origin{0.0f};
  Vec3 ax{1.0f, 0.0f, 0.0f};
  Vec3 ay{0.0f, 1.0f, 0.0f};
  bool pixelAligned = false;   // overlay, neither rotated nor scaled: snap glyphs to pixels
  float pixelsPerUnit = 1.0f;  // roughly, on screen
  // With origin (100, 50, 0), ax (2, 0, 0) and ay (0, 2, 0), canvas point (10, 5) becomes (120,
  // 60, 0).
  Vec3 operator()(Vec2 p) const { return origin + ax * p.x + ay * p.y; }
};

// An atlas entry. A width or height of zero marks a glyph with nothing to show, either blank or
// too big for the atlas; it is still stored so that the next lookup ends at the cache. (u0, v0) is
// the bitmap's top-left corner, since its rows run downwards.
struct Glyph {
  int x0 = 0, y0 = 0;  // bitmap offset from the pen on the baseline, pixels, y down
  int w = 0, h = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// One visible character of the text being drawn. DrawText fills the list once and EmitGlyphs goes
// over it again for every shadow or outline copy, with a different offset and colour.
struct Placement {
  Vec2 pen;  // canvas units: the pen on the baseline
  int glyph;
};

}  // namespace

// Everything the renderer keeps between frames: GL objects, the glyph cache and the scratch
// vectors, which are cleared rather than freed so that their memory is reused.
struct UiRenderer::Impl {
  bool gles = false;
  bool ready = false;
  GLuint vao = 0, vbo = 0, ibo = 0, atlas = 0;
  // The plain program (index 0) and the one with sprites and radial fills (1), built when a
  // frame first needs it or on the second frame, whichever comes first.
  GLuint programs[2] = {0, 0};
  // Same index as `programs`. Each linked program has its own uniform locations, so the two cannot
  // share one.
  GLint viewProjLocations[2] = {-1, -1};
  // Set after a failed build, so that the sprite program is tried once and not compiled again on
  // every frame.
  bool spriteProgramFailed = false;
  long long frames = 0;
  // Allocated size of the vertex buffer; it grows but does not shrink.
  std::size_t vboBytes = 0;
  // Number of quads the index buffer covers. The index pattern is the same for any quad, so the
  // buffer is refilled only when a frame has more quads than this.
  std::size_t iboQuads = 0;

  // A run of consecutive quads that share matrix, depth testing and program. Elements are blended
  // over each other, so batches are kept in draw order and are not sorted or merged to save draw
  // calls.
  struct Batch {
    std::size_t firstQuad = 0;
    std::size_t quads = 0;
    bool world = false;
    // Identifies the batch's view when BeginBatch compares; null for overlay canvases.
    const Camera* camera = nullptr;
    Mat4 viewProj{1.0f};
    bool sprites = false;  // drawn with the sprite program
  };

  std::vector<UiSystem::DrawItem> items;
  std::vector<Vertex> vertices;
  std::vector<Batch> batches;
  std::vector<Placement> placements;
  std::vector<std::uint32_t> indexScratch;

  // The glyph atlas: glyphs by (font, pixel size, codepoint), packed in shelves.
  std::unordered_map<std::uint64_t, int> glyphIndex;
  std::vector<Glyph> glyphs;
  // A font's position here is its slot number in glyph keys. ResetAtlas leaves the list alone, so
  // slots keep their meaning after the atlas is cleared.
  std::vector<const void*> fonts;  // font handles seen, their index goes into the key
  std::vector<unsigned char> bitmap;
  // Top-left texel of the next glyph, and the height of the tallest glyph on the current shelf,
  // which decides where the next shelf starts.
  int shelfX = kAtlasPadding, shelfY = kAtlasPadding, shelfHeight = 0;
  // Tells the first overflow of a frame, which clears the atlas, from a later one, which drops the
  // glyph. Draw also reads it to decide on the second Build.
  bool atlasResetThisBuild = false;
  bool atlasOverflowLogged = false;
  bool noFontLogged = false;

  FrameStats stats;
  // The main camera, looked up at most once per frame.
  bool mainLooked = false;
  Camera* mainCamera = nullptr;

  bool Init();
  // Compiles and links one of the two programs; 0 with the reason logged when that fails.
  GLuint BuildProgram(bool sprites);
  void Release();
  void Build(Engine& engine, const ScreenInfo& screen);
  void Submit(const ScreenInfo& screen);

  void BeginBatch(bool world, const Camera* camera, const Mat4& viewProj);
  // The current batch, split when the next quad needs the other program.
  Batch& BatchFor(bool sprites);
  // `lo` and `hi` bound the drawn area in canvas units, while `half` is the true size of the
  // shape, usually smaller because of the margin for soft edges. `centre` becomes the zero point
  // of the shader's local coordinates.
  void Quad(const Mapping& map, Vec2 lo, Vec2 hi, Vec2 centre, Color color, Vec2 half, float radius, int kind,
            const float fill[4]);
  void GlyphQuad(const std::array<Vec3, 4>& corners, const Glyph& g, Color color);
  void DrawImage(const Image& image, const UiRect& rect, const Mapping& map);
  void DrawFocusRing(const Image& image, const UiRect& rect, const Mapping& map);
  void DrawText(const Text& text, const UiRect& rect, const Mapping& map, float rasterScale);
  void EmitGlyphs(const Mapping& map, float unitsPerTexel, Vec2 offset, Color color);
  void DrawCaret(const Text& text, const UiRect& rect, const Mapping& map);

  int FontSlot(const void* handle);
  int GlyphFor(const void* handle, int fontSlot, int pixelSize64, char32_t cp);
  void ResetAtlas();
};

// Both programs come from the same two sources; the SPRITES define is the sole difference in
// shader code. The name passed along depends on which one is being built.
GLuint UiRenderer::Impl::BuildProgram(bool sprites) {
  std::string error;
  const GLuint program = BuildGlProgram(gles, sprites ? "sprite" : "interface", kVertexBody, kFragmentBody,
                                        &error, sprites ? "#define SPRITES\n" : "");
  if (!program) {
    Log::Error("Interface drawing: " + error);
    return 0;
  }
  viewProjLocations[sprites ? 1 : 0] = glGetUniformLocation(program, "uViewProj");
  // glUniform1i acts on the program in use, hence the temporary binding. The sampler value is
  // stored in the program, so texture unit 0 is set here once and Submit just has to bind the
  // atlas to that unit.
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uAtlas"), 0);
  glUseProgram(0);
  return program;
}

// Creates the plain program, the buffers with their vertex layout, and an empty atlas. False
// leaves `ready` unset, and Draw then returns before touching any of this. The sprite program is
// not needed for success.
bool UiRenderer::Impl::Init() {
  programs[0] = BuildProgram(false);
  if (!programs[0]) {
    Log::Error("Interface drawing is off");
    return false;
  }

  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // The index buffer binding is recorded in the bound vertex array, so it has to follow
  // glBindVertexArray. Submit relies on this when it draws after binding just the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  // glVertexAttribPointer captures whichever buffer is bound to GL_ARRAY_BUFFER at the time of the
  // call, so `vbo` must be bound before this is used.
  const auto attribute = [](GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, offsetof(Vertex, x));
  attribute(1, 2, offsetof(Vertex, u));
  attribute(2, 4, offsetof(Vertex, r));
  // Covers halfW, halfH, radius and kind in one attribute.
  attribute(3, 4, offsetof(Vertex, halfW));
  attribute(4, 4, offsetof(Vertex, fill));
  glBindVertexArray(0);

  glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Passing no data would leave the texture's contents undefined, and linear filtering at a
  // glyph's edge also reads the texels beside it, so the atlas starts out as zeros.
  std::vector<unsigned char> zeros(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  vertices.reserve(4096);
  glyphs.reserve(512);
  glyphIndex.reserve(1024);
  // GL holds an error until it is read, so one check at the end covers all the setup calls above.
  if (const GLenum err = glGetError(); err != GL_NO_ERROR) {
    Log::Error(
        fmt::format("Interface drawing is off: setting up GL failed (0x{:x})", static_cast<unsigned>(err)));
    return false;
  }
  return true;
}

// Meant for the destructor: the handles are not set back to zero, so a second call would pass the
// same names again.
void UiRenderer::Impl::Release() {
  // After the context is gone its objects went with it.
  if (!GlContextIsCurrent()) return;
  if (atlas) glDeleteTextures(1, &atlas);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (ibo) glDeleteBuffers(1, &ibo);
  if (vao) glDeleteVertexArrays(1, &vao);
  for (GLuint program : programs)
    if (program) glDeleteProgram(program);
}

// Gives a font a small number by order of first use, because a whole pointer would not fit in the
// glyph key beside size and codepoint. The search is linear, which suits a short list.
int UiRenderer::Impl::FontSlot(const void* handle) {
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i] == handle) return static_cast<int>(i);
  fonts.push_back(handle);
  return static_cast<int>(fonts.size() - 1);
}

// Clears the bookkeeping but not the texture, so packing starts again at the top-left corner and
// new glyphs overwrite the old texels. Vertices built earlier in the frame still hold the old
// coordinates, which is why setting the flag makes Draw build again.
void UiRenderer::Impl::ResetAtlas() {
  glyphIndex.clear();
  glyphs.clear();
  shelfX = shelfY = kAtlasPadding;
  shelfHeight = 0;
  atlasResetThisBuild = true;
  ++stats.atlasResets;
}

// Index of the glyph in `glyphs`, rasterised into the atlas on first use; -1 when it cannot be
// placed (the atlas is full; the frame is then built again on a fresh atlas).
int UiRenderer::Impl::GlyphFor(const void* handle, int fontSlot, int pixelSize64, char32_t cp) {
  // Packs three values into one number: the codepoint in bits 0 to 21, the size in bits 22 to 49
  // and the font slot from bit 53 up. Unicode needs 21 bits, so codepoints do not run into the
  // size, and the slot has 11 bits, enough for 2048 fonts.
  const std::uint64_t key = (static_cast<std::uint64_t>(fontSlot) << 53) |
                            (static_cast<std::uint64_t>(pixelSize64 & 0xFFFFFFF) << 22) |
                            (static_cast<std::uint64_t>(cp) & 0x3FFFFF);
  if (auto it = glyphIndex.find(key); it != glyphIndex.end()) return it->second;

  const auto* info = static_cast<const stbtt_fontinfo*>(handle);
  // The size is counted in 64ths of a pixel, so fractional sizes get their own glyphs: 16.5 pixels
  // arrives here as 1056.
  const float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(pixelSize64) / 64.0f);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The box is relative to the pen with y pointing down, so y0 is negative for a glyph that rises
  // above the baseline.
  stbtt_GetCodepointBitmapBox(info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
  Glyph g;
  g.x0 = x0;
  g.y0 = y0;
  g.w = std::max(0, x1 - x0);
  g.h = std::max(0, y1 - y0);
  if (g.w > 0 && g.h > 0) {
    if (g.w + 2 * kAtlasPadding > kAtlasSize || g.h + 2 * kAtlasPadding > kAtlasSize) {
      g.w = g.h = 0;  // bigger than the atlas: drawn as nothing
    } else {
      // Start a new shelf when the glyph and its padding would pass the right edge. At shelfX 1000
      // a glyph 30 wide would end at 1031, so it moves to x = 1, below the tallest glyph of the
      // shelf just closed. This has to come before the height test, which must see the new row.
      if (shelfX + g.w + kAtlasPadding > kAtlasSize) {
        shelfX = kAtlasPadding;
        shelfY += shelfHeight + kAtlasPadding;
        shelfHeight = 0;
      }
      if (shelfY + g.h + kAtlasPadding > kAtlasSize) {
        if (atlasResetThisBuild) {
          // Even a fresh atlas cannot hold this frame's glyphs: draw what fits.
          if (!atlasOverflowLogged)
            Log::Warning(
                "Interface drawing: the glyph atlas cannot hold one frame's text; some "
                "glyphs are left out");
          atlasOverflowLogged = true;
          return -1;
        }
        ResetAtlas();
        return -1;
      }
      // Rows are packed without gaps, since the stride given to stb_truetype below equals the
      // glyph's width.
      bitmap.resize(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
      stbtt_MakeCodepointBitmap(info, bitmap.data(), g.w, g.h, g.w, scale, scale, static_cast<int>(cp));
      glBindTexture(GL_TEXTURE_2D, atlas);
      // GL by default expects each row to start on a multiple of four bytes, which would skew any
      // glyph whose width is not a multiple of four.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX, shelfY, g.w, g.h, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
      // Texture coordinates lie on texel borders: a glyph 10 wide placed at x = 1 runs from 1/1024
      // to 11/1024. Drawn at its own size on whole pixels, every pixel then samples the middle of
      // one texel.
      constexpr float inv = 1.0f / static_cast<float>(kAtlasSize);
      g.u0 = static_cast<float>(shelfX) * inv;
      g.v0 = static_cast<float>(shelfY) * inv;
      g.u1 = static_cast<float>(shelfX + g.w) * inv;
      g.v1 = static_cast<float>(shelfY + g.h) * inv;
      shelfX += g.w + kAtlasPadding;
      shelfHeight = std::max(shelfHeight, g.h);
      ++stats.glyphsRasterised;
    }
  }
  // Blank and oversized glyphs get here too, with zero size and no atlas space, so that they are
  // not measured again next time.
  glyphs.push_back(g);
  const int index = static_cast<int>(glyphs.size() - 1);
  glyphIndex.emplace(key, index);
  return index;
}

// Continues the last batch when the target is unchanged, else opens one at the current end of the
// vertices. The matrix is not compared: within one Build it follows from the camera, or from the
// screen size for overlays. Just the last batch is looked at, so cameras A, B, A give three
// batches and keep the drawing order.
void UiRenderer::Impl::BeginBatch(bool world, const Camera* camera, const Mat4& viewProj) {
  if (!batches.empty()) {
    const Batch& last = batches.back();
    if (last.world == world && last.camera == camera) return;
  }
  Batch b;
  b.firstQuad = vertices.size() / 4;
  b.world = world;
  b.camera = camera;
  b.viewProj = viewProj;
  batches.push_back(b);
}

// Needs an open batch, so BeginBatch must have run before. The returned reference points into
// `batches` and is good until the next batch is added.
UiRenderer::Impl::Batch& UiRenderer::Impl::BatchFor(bool sprites) {
  Batch& last = batches.back();
  if (last.sprites == sprites) return last;
  // Nothing has been drawn with the batch yet, so it can switch programs without leaving an empty
  // one behind.
  if (last.quads == 0) {
    last.sprites = sprites;
    return last;
  }
  // The copy carries over camera, matrix and depth setting; just the range and the program differ.
  Batch next = last;
  next.firstQuad = vertices.size() / 4;
  next.quads = 0;
  next.sprites = sprites;
  batches.push_back(next);
  return batches.back();
}

// Appends four corners counter-clockwise from the lower left, the order the index pattern in
// Submit expects. Positions go through the mapping, but local coordinates stay in canvas units,
// which lets the shader work out the size of a pixel from how fast they change across the screen.
void UiRenderer::Impl::Quad(const Mapping& map, Vec2 lo, Vec2 hi, Vec2 centre, Color color, Vec2 half,
                            float radius, int kind, const float fill[4]) {
  // The shader code for sprites and radial fills exists just in the program built with SPRITES.
  // The batch must be picked before any vertex is added, because a new batch takes its first quad
  // from the current vertex count.
  const bool sprites = kind >= kFirstSprite || static_cast<Image::FillMethod>(static_cast<int>(fill[0])) ==
                                                   Image::FillMethod::Radial360;
  Batch& batch = BatchFor(sprites);
  const Vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  for (const Vec2& c : corners) {
    const Vec3 p = map(c);
    vertices.push_back({p.x,
                        p.y,
                        p.z,
                        c.x - centre.x,
                        c.y - centre.y,
                        color.r,
                        color.g,
                        color.b,
                        color.a,
                        half.x,
                        half.y,
                        radius,
                        static_cast<float>(kind),
                        {fill[0], fill[1], fill[2], fill[3]}});
  }
  batch.quads += 1;
}

// Takes corners already in drawing space, unlike Quad, since EmitGlyphs may have snapped them to
// pixels. Glyphs use the plain program, so text that follows a sprite opens a new batch.
void UiRenderer::Impl::GlyphQuad(const std::array<Vec3, 4>& p, const Glyph& g, Color color) {
  // Lower-left, lower-right, upper-right, upper-left; the atlas holds glyphs top row first.
  Batch& batch = BatchFor(false);
  // The bitmap's first row is the glyph's top, so the lower corners take v1 and the upper ones v0.
  const float uv[4][2] = {{g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, {g.u0, g.v0}};
  for (int i = 0; i < 4; ++i)
    vertices.push_back({p[i].x,
                        p[i].y,
                        p[i].z,
                        uv[i][0],
                        uv[i][1],
                        color.r,
                        color.g,
                        color.b,
                        color.a,
                        0.0f,
                        0.0f,
                        0.0f,
                        static_cast<float>(kGlyph),
                        {0, 0, 0, 0}});
  batch.quads += 1;
}

// Picks the shape and hands it to Quad. A known sprite name wins over the shape hint; an empty or
// unknown name falls back to the hint, and with neither the image is a plain box with square
// corners.
void UiRenderer::Impl::DrawImage(const Image& image, const UiRect& rect, const Mapping& map) {
  const Rect r = rect.CanvasRect();
  const Color color = image.Color();
  // Written as negated "greater than" tests so that a NaN size or alpha is turned away as well as
  // zero and negative ones.
  if (!(r.width > 0.0f && r.height > 0.0f) || !(color.a > 0.0f)) return;
  const bool filled = image.Fill() != Image::FillMethod::None;
  if (filled && !(image.FillAmount() > 0.0f)) return;
  const Vec2 half{r.width * 0.5f, r.height * 0.5f};
  const Vec2 centre{r.x + half.x, r.y + half.y};
  int kind = kBox;
  float radius = 0.0f;
  if (const int sprite = image.Sprite().empty() ? -1 : SpriteIndex(image.Sprite()); sprite >= 0)
    kind = kFirstSprite + sprite;
  else if (image.Hint() == Image::ShapeHint::Circle)
    kind = kCircle;
  else if (image.Hint() == Image::ShapeHint::RoundedRectangle)
    radius = std::max(0.0f, image.CornerRadius());
  // Method, amount, origin and direction in the order the shader's fillMask reads them. An
  // unfilled image passes amount 1, which keeps the whole shape.
  const float fill[4] = {static_cast<float>(image.Fill()), filled ? image.FillAmount() : 1.0f,
                         static_cast<float>(image.FillOrigin()), image.FillClockwise() ? 1.0f : 0.0f};
  // One pixel more all round, so that anti-aliased edges are not cut by the quad.
  const Vec2 pad(1.0f / std::max(map.pixelsPerUnit, 1e-3f));
  // The quad grows by the margin but `half` does not, so the shape keeps its size. A 100 by 40
  // image at 2 pixels per unit gets a margin of 0.5 units: the quad is 101 by 41 and the shape
  // still has half sizes 50 and 20.
  Quad(map, centre - half - pad, centre + half + pad, centre, color, half, radius, kind, fill);
}

// Draws a band around the outside of the image. The shader fills distances from 0 to the ring's
// width beyond the edge, so with a width of 3 the image itself stays uncovered and the quad has to
// reach 3 units plus one pixel past it.
void UiRenderer::Impl::DrawFocusRing(const Image& image, const UiRect& rect, const Mapping& map) {
  const Rect r = rect.CanvasRect();
  if (!(r.width > 0.0f && r.height > 0.0f)) return;
  const Vec2 half{r.width * 0.5f, r.height * 0.5f};
  const Vec2 centre{r.x + half.x, r.y + half.y};
  float radius = 0.0f;
  // Rounding a box by half its shorter side makes a circle when the box is square.
  if (image.Hint() == Image::ShapeHint::Circle)
    radius = std::min(half.x, half.y);
  else if (image.Hint() == Image::ShapeHint::RoundedRectangle)
    radius = image.CornerRadius();
  const float fill[4] = {kFocusRingWidth, 0.0f, 0.0f, 0.0f};
  const Vec2 pad(kFocusRingWidth + 1.0f / std::max(map.pixelsPerUnit, 1e-3f));
  Quad(map, centre - half - pad, centre + half + pad, centre, kFocusRingColor, half, radius, kRing, fill);
}

// Adds one quad per visible glyph in `placements`, shifted by `offset` in canvas units. DrawText
// must have filled the list for this text first.
void UiRenderer::Impl::EmitGlyphs(const Mapping& map, float unitsPerTexel, Vec2 offset, Color color) {
  if (!(color.a > 0.0f)) return;
  for (const Placement& pl : placements) {
    const Glyph& g = glyphs[static_cast<std::size_t>(pl.glyph)];
    if (g.w == 0 || g.h == 0) continue;
    std::array<Vec3, 4> corners;
    // Here the glyphs were rasterised at the canvas scale, so one texel equals one pixel. The pen
    // is rounded and the whole bitmap offsets are added to it, which keeps the glyph sharp. A pen
    // at (100.4, 50.6) with x0 = 1, y0 = -9 and height 9 gives left 101, top 60 and bottom 51.
    if (map.pixelAligned) {
      const Vec3 pen = map(pl.pen + offset);
      const float x = std::round(pen.x) + static_cast<float>(g.x0);
      const float top = std::round(pen.y) - static_cast<float>(g.y0);
      const float w = static_cast<float>(g.w), h = static_cast<float>(g.h);
      corners = {Vec3{x, top - h, 0.0f}, Vec3{x + w, top - h, 0.0f}, Vec3{x + w, top, 0.0f},
                 Vec3{x, top, 0.0f}};
    } else {
      const Vec2 p = pl.pen + offset;
      const float left = p.x + static_cast<float>(g.x0) * unitsPerTexel;
      const float right = left + static_cast<float>(g.w) * unitsPerTexel;
      // Bitmap offsets count downwards and canvas units upwards, hence the subtraction.
      const float top = p.y - static_cast<float>(g.y0) * unitsPerTexel;
      const float bottom = top - static_cast<float>(g.h) * unitsPerTexel;
      corners = {map({left, bottom}), map({right, bottom}), map({right, top}), map({left, top})};
    }
    GlyphQuad(corners, g, color);
  }
}

// Looks up every glyph first, then draws the effect copies and the text itself from the same
// placements. Layout is taken as given: the lines come with their origins, and characters are just
// stepped along with the font's advances.
void UiRenderer::Impl::DrawText(const Text& text, const UiRect& rect, const Mapping& map, float rasterScale) {
  fl::Font& font = text.Font();
  const void* handle = font.NativeHandle();
  if (!handle) {
    if (!noFontLogged)
      Log::Warning("Interface drawing: a text's font is not loaded; its texts are not drawn");
    noFontLogged = true;
    return;
  }
  const int size = text.LayoutFontSize();
  const std::vector<Text::PlacedLine>& lines = text.Lines();
  // The size in 64ths of a pixel: font size 16 at a raster scale of 1.5 gives 1536, or 24 pixels.
  // One texel then covers 16 * 64 / 1536, about 0.67 canvas units. That ratio uses the rounded
  // size, so rounding does not change how large the text appears.
  const int pixelSize64 = static_cast<int>(std::lround(static_cast<double>(size) * rasterScale * 64.0));
  if (pixelSize64 <= 0) return;
  // Canvas units per atlas texel at the size actually rasterised.
  const float unitsPerTexel = static_cast<float>(size) * 64.0f / static_cast<float>(pixelSize64);
  const int slot = FontSlot(handle);
  const Rect r = rect.CanvasRect();
  const std::string& s = text.String();

  placements.clear();
  for (const Text::PlacedLine& line : lines) {
    // Line origins are relative to the element's rectangle, and the pen sits on the baseline.
    Vec2 pen{r.x + line.origin.x, r.y + line.origin.y};
    const std::string_view part(s.data() + line.begin, line.length);
    // The loop has no step of its own; NextCodepoint moves `i` past the bytes it has read.
    for (std::size_t i = 0; i < part.size();) {
      const char32_t cp = Font::NextCodepoint(part, i);
      if (cp != U' ' && cp != U'\t' && cp != U'\n' && cp != U'\r') {
        const int glyph = GlyphFor(handle, slot, pixelSize64, cp);
        // A glyph that could not be placed leaves a gap, since the pen still moves on below and
        // later characters keep their positions.
        if (glyph >= 0) placements.push_back({pen, glyph});
      }
      // Advances are taken at the layout size and not at the raster size, so spacing does not
      // shift when the screen scale changes. Whitespace goes through here too, although it has no
      // quad.
      pen.x += font.Advance(cp, size);
    }
  }

  // Effects under the text, in the order of their components.
  const float alpha = text.Color().a;
  for (const auto& component : text.Owner().Components()) {
    const auto* effect = dynamic_cast<const TextEffect*>(component.get());
    if (!effect || !effect->Enabled() || effect->IsDestroyed()) continue;
    Color c = effect->EffectColor();
    // Scaled by the text's own alpha, so that shadows and outlines fade together with the text.
    c.a *= alpha;
    const Vec2 d = effect->EffectDistance();
    if (dynamic_cast<const TextOutline*>(effect)) {
      // An outline is four copies, one towards each diagonal: a distance of (1, -1) gives offsets
      // (1, 1), (-1, 1), (1, -1) and (-1, -1). The signs of the distance therefore make no
      // difference.
      const Vec2 a = glm::abs(d);
      for (const Vec2 o : {Vec2{a.x, a.y}, Vec2{-a.x, a.y}, Vec2{a.x, -a.y}, Vec2{-a.x, -a.y}})
        EmitGlyphs(map, unitsPerTexel, o, c);
    } else if (dynamic_cast<const TextShadow*>(effect)) {
      EmitGlyphs(map, unitsPerTexel, d, c);
    }
  }
  // Drawn last so that the text covers its effects; depth is not written, so order alone decides
  // what is on top.
  EmitGlyphs(map, unitsPerTexel, Vec2{0.0f}, text.Color());
}

// Draws the caret as a thin box behind the end of the last line, in the text's colour. The field
// counts as the text's owner only if it names this very text as its component, so a placeholder
// under the same field gets no caret.
void UiRenderer::Impl::DrawCaret(const Text& text, const UiRect& rect, const Mapping& map) {
  // The field is on the text's object or one a little above it.
  const InputField* field = nullptr;
  int depth = 0;
  // Looks at the text's own object and up to three ancestors. The `break` leaves just the
  // component loop; the outer loop stops because `field` is then set.
  for (const Transform* t = &text.GetTransform(); t && depth < 4 && !field; t = t->Parent(), ++depth)
    for (const auto& c : t->Owner().Components())
      if (const auto* f = dynamic_cast<const InputField*>(c.get()); f && f->TextComponent() == &text) {
        field = f;
        break;
      }
  if (!field || !field->CaretVisible()) return;
  const auto& lines = text.Lines();
  if (lines.empty()) return;
  const Text::PlacedLine& last = lines.back();
  const int size = text.LayoutFontSize();
  fl::Font& font = text.Font();
  const Rect r = rect.CanvasRect();
  // One screen pixel in canvas units.
  const float unit = 1.0f / std::max(map.pixelsPerUnit, 1e-3f);
  // In proportion to the font but at least one and a half pixels: at one pixel per unit, size 40
  // gives 2.8 units, while size 20 would give 1.4 and is raised to 1.5.
  const float width = std::max(1.5f * unit, static_cast<float>(size) * 0.07f);
  const float x = r.x + last.origin.x + last.width + unit;
  const Vec2 lo{x, r.y + last.origin.y + font.Descent(size) * 0.6f};
  const Vec2 hi{x + width, r.y + last.origin.y + font.Ascent(size) * 0.85f};
  const float fill[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  Quad(map, lo, hi, (lo + hi) * 0.5f, text.Color(), (hi - lo) * 0.5f, 0.0f, kBox, fill);
}

// Fills `vertices` and `batches` from scratch, so it can be run twice in a frame with the second
// result replacing the first. It issues no draw calls, though new glyphs are uploaded to the atlas
// on the way.
void UiRenderer::Impl::Build(Engine& engine, const ScreenInfo& screen) {
  vertices.clear();
  batches.clear();
  mainLooked = false;
  mainCamera = nullptr;
  UiSystem::CollectDrawOrder(engine, items);
  // One unit is one pixel, with zero at the lower left and y upwards, so whole numbers fall on
  // pixel borders and the rounding in EmitGlyphs works.
  const Mat4 overlay = glm::ortho(0.0f, static_cast<float>(screen.width), 0.0f,
                                  static_cast<float>(screen.height), -1.0f, 1.0f);
  for (const UiSystem::DrawItem& item : items) {
    const Canvas& canvas = *item.canvas;
    // Column-major: m[0] and m[1] are the images of the x and y axes and m[2] is the translation.
    const glm::mat3& m = item.rect->CanvasMatrix();
    Mapping map;
    float rasterScale = 1.0f;
    if (canvas.Mode() == Canvas::RenderMode::WorldSpace) {
      const Camera* camera = canvas.WorldCamera();
      if (!camera) {
        if (!mainLooked) mainCamera = Camera::Main();
        mainLooked = true;
        camera = mainCamera;
      }
      // A world-space canvas has no place on screen without a camera, so its elements are left
      // out.
      if (!camera) continue;
      // Relative to the camera's place, as the 3D scene is drawn, so that a label far from the
      // world's zero stays on what it labels.
      const glm::dvec3 drawingOrigin = camera->DrawingOrigin();
      const Mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrixRelativeTo(drawingOrigin);
      BeginBatch(true, camera, viewProj);
      // Must use the same origin as the view matrix above; with different ones the offsets would
      // not cancel and the canvas would be displaced.
      const Mat4 placed = canvas.GetTransform().LocalToWorldRelativeTo(drawingOrigin);
      const Vec3 o = Vec3(placed[3]);
      const Vec3 ex = Vec3(placed * Vec4(kRight, 0.0f));
      const Vec3 ey = Vec3(placed * Vec4(kUp, 0.0f));
      // Chains two steps: the element's 2D matrix within the canvas, then the canvas's own axes in
      // the world. If the element is scaled by 2, m[0] is (2, 0) and ax is twice the canvas's
      // right axis.
      map.ax = ex * m[0].x + ey * m[0].y;
      map.ay = ex * m[1].x + ey * m[1].y;
      map.origin = o + ex * m[2].x + ey * m[2].y;
      // Pixels per canvas unit where the element is: one unit up, projected.
      const Rect r = item.rect->CanvasRect();
      const Vec2 mid{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
      const Vec4 a = viewProj * Vec4(map(mid), 1.0f);
      const Vec4 b = viewProj * Vec4(map(mid + Vec2(0.0f, 1.0f)), 1.0f);
      float ppu = 1.0f;
      // A point with w at or below zero is not in front of the camera and dividing by it would
      // give a meaningless position, so the estimate stays at 1.
      if (a.w > 0.0f && b.w > 0.0f) {
        const Vec2 sa = Vec2(a) / a.w, sb = Vec2(b) / b.w;
        // Normalised coordinates run from -1 to 1, two units across the screen, hence the half. A
        // difference of 0.01 on a screen 1000 pixels high is 5 pixels.
        const Vec2 delta =
            (sb - sa) * 0.5f * Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height));
        ppu = glm::length(delta);
      }
      // Kept above zero because the margins and the caret width divide by it.
      map.pixelsPerUnit = std::max(ppu, 1e-3f);
      // Raster sizes in half-octave steps, so that a label moving in depth reuses its glyphs.
      rasterScale =
          std::exp2(std::round(std::log2(std::clamp(map.pixelsPerUnit, 0.25f, 8.0f)) * 2.0f) * 0.5f);
    } else {
      BeginBatch(false, nullptr, overlay);
      const float s = canvas.ScaleFactor();
      map.ax = Vec3(m[0].x, m[0].y, 0.0f) * s;
      map.ay = Vec3(m[1].x, m[1].y, 0.0f) * s;
      map.origin = Vec3(m[2].x, m[2].y, 0.0f) * s;
      // The canvas scale is left out on purpose of this test: glyphs are rasterised at that scale,
      // so texels still match pixels. Translation does not matter either, as the pen is rounded.
      // The comparison is exact, so the slightest rotation or scaling takes the filtered path.
      map.pixelAligned = m[0].x == 1.0f && m[0].y == 0.0f && m[1].x == 0.0f && m[1].y == 1.0f;
      // The root of the area change is an average scale: stretching by 4 one way and by 1 the
      // other counts as 2. The absolute value is for mirrored elements, whose determinant is
      // negative.
      const float matrixScale = std::sqrt(std::fabs(glm::determinant(glm::mat2(m))));
      map.pixelsPerUnit = std::max(s * matrixScale, 1e-3f);
      // Text animated in scale is drawn from the glyphs of its resting size.
      rasterScale = s;
    }

    // Elements that are neither an image nor a text add nothing. The focus ring and the caret come
    // directly after their element, so later elements can still cover them.
    if (const auto* image = dynamic_cast<const Image*>(item.element)) {
      DrawImage(*image, *item.rect, map);
      const auto* field = image->Owner().GetComponent<InputField>();
      if (field && field->IsFocused()) DrawFocusRing(*image, *item.rect, map);
    } else if (const auto* text = dynamic_cast<const Text*>(item.element)) {
      DrawText(*text, *item.rect, map, rasterScale);
      DrawCaret(*text, *item.rect, map);
    }
  }
}

// Uploads the frame's vertices and draws the batches in order. Without quads it returns before
// changing any GL state. Otherwise the enable flags read below are restored at the end, and the
// depth mask and depth function are set to fixed values.
void UiRenderer::Impl::Submit(const ScreenInfo& screen) {
  const std::size_t quads = vertices.size() / 4;
  stats.quads = static_cast<int>(quads);
  if (quads == 0) return;

  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const std::size_t bytes = vertices.size() * sizeof(Vertex);
  // Growing at least doubles the buffer, so a slowly growing interface does not enlarge it every
  // frame. New storage is requested in both cases, which lets the driver keep the old one for
  // draws still under way instead of waiting for them.
  if (bytes > vboBytes) {
    vboBytes = std::max<std::size_t>(bytes, vboBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes), nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes), nullptr, GL_STREAM_DRAW);  // orphan
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  if (quads > iboQuads) {
    iboQuads = std::max<std::size_t>(quads, iboQuads * 2);
    indexScratch.resize(iboQuads * 6);
    for (std::size_t q = 0; q < iboQuads; ++q) {
      const auto base = static_cast<std::uint32_t>(q * 4);
      // Two triangles sharing the diagonal from corner 0 to corner 2. Quad number 2 starts at
      // vertex 8 and gives 8, 9, 10 and 8, 10, 11.
      const std::uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::copy(idx, idx + 6, indexScratch.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indexScratch.size() * sizeof(std::uint32_t)), indexScratch.data(),
                 GL_STATIC_DRAW);
  }

  const GLboolean depthWas = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean blendWas = glIsEnabled(GL_BLEND);
  const GLboolean cullWas = glIsEnabled(GL_CULL_FACE);
  const GLboolean scissorWas = glIsEnabled(GL_SCISSOR_TEST);
  glViewport(0, 0, screen.width, screen.height);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Colours are not multiplied by alpha beforehand, so the blend does it. Alpha has its own
  // factors to add up coverage properly: 0.5 over 0.5 gives 0.75, where the colour factors would
  // give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // World-space quads are tested against the depth already in the buffer but do not write their
  // own, so elements in the same plane do not hide each other.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  // Matches neither program, so the first batch drawn binds its own.
  int bound = -1;
  for (const Batch& b : batches) {
    if (b.quads == 0) continue;
    const int which = b.sprites ? 1 : 0;
    if (!programs[which]) continue;  // the sprite program did not build
    if (which != bound) glUseProgram(programs[which]);
    bound = which;
    if (b.world)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    // Must follow glUseProgram, as it writes to the program in use. It is set for each batch,
    // because the two programs hold separate values and the matrix can change between batches.
    glUniformMatrix4fv(viewProjLocations[which], 1, GL_FALSE, &b.viewProj[0][0]);
    // The last argument is an offset in bytes into the index buffer: a batch starting at quad 10
    // begins at index 60, which is byte 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(std::uint32_t)));
    ++stats.drawCalls;
  }
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  if (depthWas)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  if (!blendWas) glDisable(GL_BLEND);
  if (cullWas) glEnable(GL_CULL_FACE);
  if (scissorWas) glEnable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

// `gles` has to be set before Init, which uses it when building the program. A failed setup does
// not throw; it shows in IsReady.
UiRenderer::UiRenderer(bool gles) : impl_(std::make_unique<Impl>()) {
  impl_->gles = gles;
  impl_->ready = impl_->Init();
}

UiRenderer::~UiRenderer() { impl_->Release(); }

bool UiRenderer::IsReady() const { return impl_->ready; }

// Refers to the live counters, which the next Draw resets; copy them to keep them.
const UiRenderer::FrameStats& UiRenderer::LastFrame() const { return impl_->stats; }

// Uses the same lookup as DrawImage, so false means that an image with this name is drawn by its
// shape hint.
bool UiRenderer::IsKnownSprite(std::string_view name) { return SpriteIndex(name) >= 0; }

void UiRenderer::Draw(Engine& engine, const ScreenInfo& screen) {
  Impl& d = *impl_;
  // Cleared before the early return, so a frame that was skipped does not report the numbers of
  // the one before.
  d.stats = {};
  if (!d.ready || screen.width <= 0 || screen.height <= 0) return;
  // Cleared once per frame and not inside Build, so the atlas is reset at most once per frame and
  // the second pass cannot start a third.
  d.atlasResetThisBuild = false;
  d.Build(engine, screen);
  // A full atlas was cleared part-way: glyphs placed before that point at stale texels.
  if (d.atlasResetThisBuild) d.Build(engine, screen);
  ++d.frames;
  const bool needed = std::any_of(d.batches.begin(), d.batches.end(),
                                  [](const Impl::Batch& b) { return b.sprites && b.quads > 0; });
  // Placed after Build, which shows whether sprites are needed, and before Submit, so that they
  // appear in this very frame. If the build fails, Submit skips the sprite batches and the rest of
  // the interface is still drawn.
  if (!d.programs[1] && !d.spriteProgramFailed && (needed || d.frames > 1)) {
    d.programs[1] = d.BuildProgram(true);
    d.spriteProgramFailed = d.programs[1] == 0;
  }
  d.Submit(screen);
}

}  // namespace fl
