#pragma once
// The program the scene's meshes are drawn with, in four forms: with or without
// a texture, and with or without the sun's shadow map. Instances carry the
// model matrix's top three rows, the colour and the texture offset and scale
// (vertex attributes 3 to 7, one step per instance; the mesh's own are 0 to 2).
// Light is worked out per vertex: exact on flat faces, smooth enough on the
// round ones (there are no highlights), and it keeps the per-pixel work (a
// software renderer's main cost) to a colour, a texture, a shadow lookup and
// fog. Texture unit 0 holds the texture, unit 1 the shadow map.
#include <epoxy/gl.h>

#include <string>

#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/shadow_map.h"

namespace hv {

struct MeshProgram {
  GLuint id = 0;
  bool shadowed = false;
  GLint viewProjection = -1, eye = -1, towardsSun = -1, sunColor = -1, ambientSky = -1, ambientGround = -1,
        twoSided = -1, fogColor = -1, fog = -1, opaque = -1, shadowMatrix = -1, shadowOffset = -1, shadowFade = -1;

  MeshProgram() = default;
  ~MeshProgram();
  MeshProgram(const MeshProgram&) = delete;
  MeshProgram& operator=(const MeshProgram&) = delete;

  // Empty on success, else the driver's message.
  std::string link(bool textured, bool withShadows);
  // Uses the program and sets what holds for the whole frame.
  void setFrame(const CameraView& view, const SceneLook& look, const ShadowFrame& shadow) const;
};

}  // namespace hv
