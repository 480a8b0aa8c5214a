/*
 * Collects a frame's flat quads and draws them in the order added with few draw calls. begin
 * empties the lists, add turns a quad into four vertices and either extends the last call or
 * starts a new one, and end uploads all the vertices at once and draws call by call. Shape, cut,
 * fill and clip travel in the vertices rather than in uniforms, so quads that differ in them can
 * share a call. init must succeed before end draws anything.
 */
#include "engine/render/ui_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_program.h"

namespace hv {

namespace {

// Positions are frame pixels with y growing upwards, as in gl_FragCoord, which the clipping circle
// is measured against. In a frame 800 wide, x = 200 becomes 200 / 800 * 2 - 1 = -0.5. The flat
// outputs hold the same value at all four corners of a quad.
const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aCut;
layout(location = 6) in vec2 aFill;
layout(location = 7) in vec3 aClip;
uniform vec2 uFrame;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vCut;
flat out vec2 vFill;
flat out vec3 vClip;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vColor = aColor;
  vShape = aShape;
  vCut = aCut;
  vFill = aFill;
  vClip = aClip;
  gl_Position = vec4(aPosition / uFrame * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Coverage is the product of the rounded box's edge, the radial cut and the
// clipping circle, each faded over about a pixel.
const char* kFragment = R"(
precision highp float;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vCut;
flat in vec2 vFill;
flat in vec3 vClip;
uniform sampler2D uTexture;
out vec4 fragColor;
const float kTau = 6.28318530718;
void main() {
  if (any(lessThan(vLocal, vCut.xy)) || any(greaterThan(vLocal, vCut.zw))) discard;
  vec4 c = vColor;
  if (vFill.x > 0.5) c *= texture(uTexture, vUv);
  float cover = 1.0;
  if (vShape.w > 0.0) {
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    cover = clamp(0.5 - d / vShape.w, 0.0, 1.0);
  }
  if (vFill.y < 1.0) {
    float a = atan(vLocal.x, vLocal.y);  // 0 straight up, growing clockwise
    if (a < 0.0) a += kTau;
    cover *= clamp(min(a, vFill.y * kTau - a) * length(vLocal) + 0.5, 0.0, 1.0);
  }
  if (vClip.z >= 0.0) cover *= clamp(vClip.z - length(gl_FragCoord.xy - vClip.xy) + 0.5, 0.0, 1.0);
  c.a *= cover;
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

}  // namespace

UiBatch::~UiBatch() {
  glDeleteSamplers(1, &clampSampler_);
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

std::string UiBatch::init() {
  std::string error;
  program_ = linkProgram(kVertex, kFragment, error);
  if (!program_) return error;
  uFrame_ = glGetUniformLocation(program_, "uFrame");
  uTexture_ = glGetUniformLocation(program_, "uTexture");

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  struct Attribute {
    GLint size;
    size_t offset;
  };
  // An entry's place here is its location in kVertex and its size the width declared there; change
  // both together.
  const Attribute attributes[] = {
      {2, offsetof(Vertex, position)}, {2, offsetof(Vertex, uv)},  {2, offsetof(Vertex, local)},
      {4, offsetof(Vertex, color)},    {4, offsetof(Vertex, shape)}, {4, offsetof(Vertex, cut)},
      {2, offsetof(Vertex, fill)},     {3, offsetof(Vertex, clip)},
  };
  for (GLuint i = 0; i < sizeof attributes / sizeof attributes[0]; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(attributes[i].offset));
  }
  glBindVertexArray(0);

  // Bound for plain shapes, so the sampler never reads an incomplete texture.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Scene textures repeat; a picture's edge would take colour from the opposite one.
  glGenSamplers(1, &clampSampler_);
  // While bound to a unit, a sampler object overrides the texture's own wrapping and filters, so
  // the texture itself stays unchanged for other users.
  glSamplerParameteri(clampSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(clampSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(clampSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(clampSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return {};
}

void UiBatch::begin(glm::ivec2 frame) {
  frame_ = frame;
  clear_ = false;
  vertices_.clear();
  calls_.clear();
}

// True for an opaque, untextured, uncut quad that covers the whole frame. The radius needs no
// test: the shader rounds corners only when softness is above 0, which is ruled out here.
bool UiBatch::hidesFrame(const UiQuad& q, const glm::vec2 (&corners)[4]) const {
  constexpr float kAll = std::numeric_limits<float>::max();
  if (q.texture || q.color.w < 1.0f || q.softness > 0.0f || q.radial < 1.0f || q.clip.z >= 0.0f ||
      q.cut != glm::vec4(-kAll, -kAll, kAll, kAll))
    return false;
  glm::vec2 lo{kAll}, hi{-kAll};
  for (const glm::vec2& c : corners) {
    glm::vec2 p = glm::vec2(q.toFrame * glm::vec3(c, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Turned, it is not a rectangle on the frame even when its bounds cover it.
  const bool square = std::abs(q.toFrame[0][1]) < 1e-6f && std::abs(q.toFrame[1][0]) < 1e-6f;
  // In an 800x600 frame the bounds must reach from 0, 0 or below to at least 800, 600.
  return square && lo.x <= 0.0f && lo.y <= 0.0f && hi.x >= static_cast<float>(frame_.x) &&
         hi.y >= static_cast<float>(frame_.y);
}

void UiBatch::add(const UiQuad& q) {
  // Besides showing nothing, a quad with a zero half size would divide by zero in the uv sum
  // below.
  if (q.half.x <= 0.0f || q.half.y <= 0.0f || q.color.w <= 0.0f || q.radial <= 0.0f) return;
  // The margin gives the edge's fade room outside the box: with softness 2, coverage falls from 1
  // a pixel inside the edge to 0 a pixel outside it.
  const glm::vec2 lo = -q.half - q.margin, hi = q.half + q.margin;
  const glm::vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}};
  if (hidesFrame(q, corners)) {
    // Nothing drawn before shows through it: a clear does the same for far less.
    vertices_.clear();
    calls_.clear();
    // end clears before it draws, so quads added after this one still land on top.
    clear_ = true;
    clearColor_ = q.color;
    return;
  }
  // Plain quads fit any call, since the shader skips the texture for them, and a call begun by
  // plain quads takes the first texture that comes. Plain, A, plain, A, B makes two calls, of four
  // quads and one. Going back to A after B needs a third, because the drawing order must hold.
  if (calls_.empty() || (q.texture && calls_.back().texture &&
                         (calls_.back().texture != q.texture || calls_.back().clamped != q.clamped))) {
    GLsizei next = calls_.empty() ? 0 : calls_.back().firstQuad + calls_.back().quads;
    calls_.push_back({q.texture, q.clamped, next, 0});
  }
  Call& call = calls_.back();
  if (q.texture) {
    call.texture = q.texture;
    call.clamped = q.clamped;
  }
  ++call.quads;

  const glm::vec4 shape{q.half, q.radius, q.softness};
  const glm::vec2 fill{q.texture ? 1.0f : 0.0f, q.radial};
  for (const glm::vec2& local : corners) {
    // 0 to 1 across the box itself, so a margin does not stretch the picture: with half 50 and
    // margin 2, t runs from -0.02 to 1.02.
    glm::vec2 t = (local + q.half) / (2.0f * q.half);
    glm::vec2 uv{q.uv.x + (q.uv.z - q.uv.x) * t.x, q.uv.y + (q.uv.w - q.uv.y) * t.y};
    glm::vec2 position = glm::vec2(q.toFrame * glm::vec3(local, 1.0f));
    vertices_.push_back({position, uv, local, q.color, shape, q.cut, fill, q.clip});
  }
}

// Uploads and draws what add collected. A cleared frame with no quads after the clear returns
// before any program or buffer is touched.
UiBatch::Stats UiBatch::end() {
  Stats stats;
  if (frame_.x < 1 || frame_.y < 1) return stats;
  if (clear_) {
    glClearColor(clearColor_.x, clearColor_.y, clearColor_.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    stats.cleared = true;
  }
  if (vertices_.empty()) return stats;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up: 0.5 over 0.5 gives 0.75, where
  // GL_SRC_ALPHA would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(uFrame_, static_cast<float>(frame_.x), static_cast<float>(frame_.y));
  glUniform1i(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Giving the buffer new storage each time lets the driver leave the old one to draws still in
  // flight.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  const size_t quads = vertices_.size() / 4;
  // The index pattern is the same for any frame, so it is rebuilt only when more quads come than
  // before. Going from 100 to 101 makes room for 200. The upload reaches ibo_ through the bound
  // vertex array.
  if (quads > indexQuads_) {
    size_t grown = std::max<size_t>(quads, indexQuads_ * 2);
    std::vector<uint32_t> indices;
    indices.reserve(grown * 6);
    for (uint32_t i = 0; i < grown; ++i) {
      uint32_t v = i * 4;
      // Quad 1 gives 4, 5, 6 and 6, 5, 7: two triangles sharing the diagonal between add's second
      // and third corners.
      indices.insert(indices.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    indexQuads_ = grown;
  }
  for (const Call& c : calls_) {
    if (!c.quads) continue;
    glBindTexture(GL_TEXTURE_2D, c.texture ? c.texture : white_);
    glBindSampler(0, c.texture && c.clamped ? clampSampler_ : 0);
    // The offset is in bytes: a call starting at quad 4 begins at 4 * 6 * 4 = 96.
    glDrawElements(GL_TRIANGLES, c.quads * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(c.firstQuad) * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
  }
  stats.quads = static_cast<int>(quads);
  // The sampler belongs to the texture unit, so left bound it would override the wrapping and
  // filters of whatever is drawn from unit 0 next.
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  return stats;
}

}  // namespace hv
