#pragma once
// Collects the user interface's quads for one frame and draws them in order
// with one shader: a draw call per change of texture, plain shapes join any
// call. Each quad carries its own shape, so rounded corners, soft edges, fills,
// rotation and round clipping need no state change. An opaque plain quad over
// the whole frame is turned into a clear, dropping what it hides. Needs the GL
// context current.
#include <epoxy/gl.h>

#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

struct UiQuad {
  // From the quad's own space (pixels, origin at the centre of its shape, y up)
  // to frame pixels (origin bottom left).
  glm::mat3 toFrame{1.0f};
  glm::vec2 half{0.0f};  // the shape's half size
  float radius = 0.0f;   // corner radius
  float softness = 0.0f; // width of the edge's fade; 0 keeps the edges hard
  float margin = 0.0f;   // drawn beyond the shape so a soft edge is not cut off
  // The part of the shape kept, in the quad's space: min x, min y, max x, max y.
  glm::vec4 cut{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  float radial = 1.0f;   // the fraction of a turn kept, from the top clockwise
  GLuint texture = 0;    // 0: the colour alone
  // Sampled clamped at its edges (a picture; mipmapped, as TextureCache makes
  // them) rather than with the texture's own settings (text, tiling).
  bool clamped = false;
  glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // at the shape's bottom-left and top-right corners
  glm::vec4 color{1.0f};
  glm::vec3 clip{0.0f, 0.0f, -1.0f};  // a circle in frame pixels outside which nothing shows; r < 0: none
};

class UiBatch {
public:
  struct Stats {
    int drawCalls = 0;
    int quads = 0;
    bool cleared = false;  // an opaque quad over the whole frame became a clear
  };

  UiBatch() = default;
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  // Empty on success, else the shader's error.
  std::string init();
  void begin(glm::ivec2 frame);
  void add(const UiQuad& q);
  // Draws everything added since begin into the bound frame buffer.
  Stats end();

private:
  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec2 local;
    glm::vec4 color;
    glm::vec4 shape;  // half size, radius, softness
    glm::vec4 cut;
    glm::vec2 fill;   // textured, radial
    glm::vec3 clip;
  };
  struct Call {
    GLuint texture;
    bool clamped;
    GLsizei firstQuad;
    GLsizei quads;
  };

  GLuint program_ = 0;
  GLint uFrame_ = -1, uTexture_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0, clampSampler_ = 0;
  size_t indexQuads_ = 0;
  glm::ivec2 frame_{0};
  bool clear_ = false;
  glm::vec4 clearColor_{0.0f};
  bool hidesFrame(const UiQuad& q, const glm::vec2 (&corners)[4]) const;

  std::vector<Vertex> vertices_;
  std::vector<Call> calls_;
};

}  // namespace hv
