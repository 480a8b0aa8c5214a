/*
 * Builds the mesh program from one pair of shader sources, with defines choosing the form, and
 * feeds it each frame's view, light, fog and shadow values. link comes first: it compiles the
 * program, keeps the uniform locations and binds the samplers to their units. setFrame then leaves
 * the program in use. It does not set uTwoSided and uOpaque, whose locations are kept for whoever
 * draws. Both need the GL context to be current.
 */
#include "engine/render/mesh_program.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"

namespace hv {

namespace {

// The normal matrix is rebuilt from the instance's rows (its cofactors), which
// keeps the instance small. The sun's part of the light stays apart so the
// shadow can take it away per pixel.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iUvTransform;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec3 uTowardsSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uTwoSided;  // 1: a flat mesh lit on the side the eye is on
out vec4 vColor;          // lit by the sky, with the material's alpha
out vec3 vSun;            // what the sun adds where it is not shadowed
out vec2 vUv;
out vec3 vView;
#ifdef SHADOWED
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;  // along the normal, against self-shadowing
out vec3 vShadow;
#endif
void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  vec3 a = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 b = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 bc = cross(b, c);
  // A mirroring scale turns the cofactors inwards.
  vec3 n = normalize((bc * aNormal.x + cross(c, a) * aNormal.y + cross(a, b) * aNormal.z) * sign(dot(a, bc)));
  vView = world - uEye;
  if (uTwoSided > 0.5 && dot(n, vView) > 0.0) n = -n;
  vColor = vec4(iColor.rgb * mix(uAmbientGround, uAmbientSky, 0.5 + 0.5 * n.y), iColor.a);
  vSun = iColor.rgb * uSunColor * max(dot(n, uTowardsSun), 0.0);
  vUv = aUv * iUvTransform.zw + iUvTransform.xy;
#ifdef SHADOWED
  vShadow = (uShadowMatrix * vec4(world + n * uShadowOffset, 1.0)).xyz;
#endif
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Fog and the shadow's fade both follow the distance from the eye, not the depth. Fog is mixed in
// after light and texture, so far surfaces reach the plain fog colour. With uOpaque at 1 the
// written alpha is 1 whatever the material's; at 0 the material's own alpha stays.
const char* kMeshFragment = R"(
precision highp float;
in vec4 vColor;
in vec3 vSun;
in vec2 vUv;
in vec3 vView;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec2 uFog;       // start, 1 / (end - start); 0 for none
uniform float uOpaque;   // 1 keeps the frame's alpha whole
#ifdef SHADOWED
in vec3 vShadow;
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowFade;  // start, 1 / length: gone by the shadow distance
#endif
out vec4 fragColor;
void main() {
  float eyeDistance = length(vView);
  vec3 sun = vSun;
#ifdef SHADOWED
  float lit = texture(uShadowMap, vShadow);
  sun *= mix(lit, 1.0, clamp((eyeDistance - uShadowFade.x) * uShadowFade.y, 0.0, 1.0));
#endif
  vec4 c = vec4(vColor.rgb + sun, vColor.a);
#ifdef TEXTURED
  c *= texture(uTexture, vUv);
#endif
  float fog = clamp((eyeDistance - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(c.rgb, uFogColor, fog), max(c.a, uOpaque));
}
)";

}  // namespace

// GL ignores a delete of program 0, so an object that was never linked, or failed to, needs no
// check.
MeshProgram::~MeshProgram() { glDeleteProgram(id); }

std::string MeshProgram::link(bool textured, bool withShadows) {
  shadowed = withShadows;
  // Both stages get the same defines, because the vertex stage's vShadow output must exist exactly
  // when the fragment stage reads it.
  std::string defines = std::string(textured ? "#define TEXTURED 1\n" : "") + (shadowed ? "#define SHADOWED 1\n" : "");
  std::string vertex = defines + kMeshVertex, fragment = defines + kMeshFragment, error;
  id = linkProgram(vertex.c_str(), fragment.c_str(), error);
  if (!id) return error;
  // A uniform that a form lacks gives location -1, and GL ignores values set there. One list of
  // lookups therefore serves all four forms.
  auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
  viewProjection = at("uViewProjection");
  eye = at("uEye");
  towardsSun = at("uTowardsSun");
  sunColor = at("uSunColor");
  ambientSky = at("uAmbientSky");
  ambientGround = at("uAmbientGround");
  twoSided = at("uTwoSided");
  fogColor = at("uFogColor");
  fog = at("uFog");
  opaque = at("uOpaque");
  shadowMatrix = at("uShadowMatrix");
  shadowOffset = at("uShadowOffset");
  shadowFade = at("uShadowFade");
  // glUniform acts on the program in use, so it is bound for these two calls. Sampler units are
  // kept in the program and need setting only once.
  glUseProgram(id);
  glUniform1i(at("uTexture"), 0);
  glUniform1i(at("uShadowMap"), 1);
  glUseProgram(0);
  return {};
}

void MeshProgram::setFrame(const CameraView& view, const SceneLook& look, const ShadowFrame& shadow) const {
  glUseProgram(id);
  glUniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection()));
  glUniform3fv(eye, 1, glm::value_ptr(view.eye));
  glUniform3fv(towardsSun, 1, glm::value_ptr(look.towardsSun()));
  glUniform3fv(sunColor, 1, glm::value_ptr(look.sunColor));
  glUniform3fv(ambientSky, 1, glm::value_ptr(look.ambientSky));
  glUniform3fv(ambientGround, 1, glm::value_ptr(look.ambientGround));
  glUniform3fv(fogColor, 1, glm::value_ptr(look.fogColor));
  // An end at or before the start means no fog: the factor 0 makes the shader's fog 0 at every
  // distance and avoids dividing by zero. From 50 to 150 the factor is 0.01, so a point 100 away
  // is half fogged.
  const bool foggy = look.fogEnd > look.fogStart;
  glUniform2f(fog, look.fogStart, foggy ? 1.0f / (look.fogEnd - look.fogStart) : 0.0f);
  if (!shadowed) return;
  // From world space to the map's 0..1 texture and depth range.
  const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  // The scale applies before the shift, so -1 becomes 0 and 1 becomes 1. The shader takes xyz
  // without dividing by w, so the light's projection has to be one that leaves w at 1, as an
  // orthographic one does.
  glUniformMatrix4fv(shadowMatrix, 1, GL_FALSE, glm::value_ptr(toTexture * shadow.lightViewProjection));
  glUniform1f(shadowOffset, 1.5f * shadow.texel);
  // Shadows fade over the last fifth of their distance. For 100 the fade starts at 80 with a
  // factor of 1/20, so at 90 half of the shadow's darkening is left. The lower bound keeps the
  // division finite when the distance is 0.
  const float fadeFrom = 0.8f * shadow.distance;
  glUniform2f(shadowFade, fadeFrom, 1.0f / std::max(shadow.distance - fadeFrom, 1e-3f));
}

}  // namespace hv
