#pragma once
// Draws the interface with GL: images as anti-aliased shapes, fills and procedural sprites,
// and texts from a glyph atlas, world-space canvases in the scene and overlays on top.
#include <memory>
#include <string_view>

#include "platform/core/Screen.h"

namespace fl {

class Engine;

// Needs the GL context current from construction to destruction (a destructor that runs after
// the context is gone leaves the GL objects to it). Every frame builds one vertex buffer for
// the whole interface and draws it in as few calls as the canvases allow: one per run of
// overlay canvases, one per world-space canvas camera, split where the quads change between
// plain ones and sprites or radial fills (those are drawn by a second program, built on the
// second frame or when first needed, so that the others do not run their code).
//
// Texts are rasterised with stb_truetype from the text's own font at the size the layout
// chose times the canvas's pixels per unit, into one shared atlas cached per font, size and
// glyph; each glyph is placed at the pen position the layout's advances give, starting at the
// line origins of Text::Lines(). Unrotated, unscaled overlay text is snapped to whole pixels so
// that atlas texels land one to one on the screen. When the atlas fills up it is cleared and
// the frame is built again.
//
// Image sprite names the shader draws: "coin", "heart", "fist", "arrow", "lock", "hand" (a
// pointing finger), "gear" (settings). The coin has its own golds, tinted by the image colour; the others are
// silhouettes in the image colour with a darker rim. An unknown name draws the plain shape.
class UiRenderer {
 public:
  // What the last Draw did, for tests and benchmarks.
  struct FrameStats {
    int drawCalls = 0;
    int quads = 0;
    int glyphsRasterised = 0;  // new glyphs added to the atlas this frame
    int atlasResets = 0;       // times the atlas was full and cleared this frame
  };

  // Compiles the plain program in the context's dialect: GLSL 3.30 core, or 3.00 ES when
  // `gles`. The sprite program follows later.
  explicit UiRenderer(bool gles);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // False when the shaders could not be built (logged once); Draw then does nothing.
  bool IsReady() const;
  // Draws every active canvas of the engine's scenes in draw order. World-space canvases are
  // depth-tested against what is already in the depth buffer (without writing to it), through
  // the canvas's camera or the main camera; overlay canvases are drawn on top in pixels.
  void Draw(Engine& engine, const ScreenInfo& screen);
  const FrameStats& LastFrame() const;

  // Whether the shader draws a sprite of this name.
  static bool IsKnownSprite(std::string_view name);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fl
