/*
 * Draws a world into an offscreen frame that can be shown in a window, read back as pixels or
 * written as a PNG. open() builds window, context and buffers in one Gl object and keeps it only
 * when build() reports no error, so a null gl_ means closed. renderFrame() draws the scene, at
 * full or reduced size, then the interface, and leaves the finished picture in the single-sampled
 * fbo, from which present() and readPixels() take it. Public methods that issue GL calls make the
 * context current first and give up if that fails.
 */
#include "engine/render/gl_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/png_file.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ui_renderer.h"

namespace hv {

namespace {

constexpr int kMaxSide = 16384;

// Must run right after the failed SDL call, since SDL keeps only its latest error message.
std::string sdlError(const char* what) {
  std::string e = SDL_GetError();
  return std::string(what) + ": " + (e.empty() ? "unknown error" : e);
}

}  // namespace

struct GlRenderer::Gl {
  // Set once the video subsystem started, so the destructor undoes only an init that succeeded.
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<ScenePass> scene;
  std::unique_ptr<UiRenderer> ui;
  std::unique_ptr<TextureCache> textures;
  // The frame as read back and shown; with multisampling it is drawn into the
  // multisampled buffers and resolved into it.
  GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  // 0 means no multisampling; the ms buffers are drawn into only when this is above 1.
  int samples = 0;
  // The 3D scene at a lower resolution, scaled up into the frame before the
  // interface is drawn; made on first use.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  // The size the scene buffers were last allocated for; 0x0 when they hold nothing usable.
  glm::ivec2 sceneBuffers{0, 0};
  glm::ivec2 lastScene{0, 0};
  bool shadowsAllowed = true;

  // Also cleans up after a build() that stopped halfway, hence the check on each handle. GL
  // objects go first, while the context is current, then the context, then its window.
  ~Gl() {
    if (context && window && SDL_GL_MakeCurrent(window, context) == 0) {
      scene.reset();
      ui.reset();
      textures.reset();
      glDeleteFramebuffers(1, &fbo);
      glDeleteRenderbuffers(1, &colorBuffer);
      glDeleteRenderbuffers(1, &depthBuffer);
      glDeleteFramebuffers(1, &msFbo);
      glDeleteRenderbuffers(1, &msColor);
      glDeleteRenderbuffers(1, &msDepth);
      glDeleteFramebuffers(1, &sceneFbo);
      glDeleteRenderbuffers(1, &sceneColor);
      glDeleteRenderbuffers(1, &sceneDepth);
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool visible = false;

  std::string build(int width, int height, bool shown) {
    visible = shown;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("no video");
    video = true;
    // Context attributes have to be set before the window is created, because SDL picks the
    // window's pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("Harvona", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              shown ? SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI
                                    : SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return sdlError("no window");
    context = SDL_GL_CreateContext(window);
    if (!context) return sdlError("no GL 3.3 core context");
    if (SDL_GL_MakeCurrent(window, context) != 0) return sdlError("context not current");
    if (epoxy_gl_version() < 33) return "GL 3.3 needed, driver has " + std::to_string(epoxy_gl_version());

    scene = std::make_unique<ScenePass>();
    std::string error = scene->init(softwareDriver());
    if (!error.empty()) return error;
    textures = std::make_unique<TextureCache>();
    // A software renderer pays for every extra texel fetched.
    if (!softwareDriver()) textures->setAnisotropy(8.0f);
    ui = std::make_unique<UiRenderer>();
    error = ui->init();
    if (!error.empty()) return error;

    // The frame lives in our own buffers: the window's may be hidden, scaled or absent.
    glGenRenderbuffers(1, &colorBuffer);
    glGenRenderbuffers(1, &depthBuffer);
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &msColor);
    glGenRenderbuffers(1, &msDepth);
    glGenFramebuffers(1, &msFbo);
    // Smooth edges cost a software renderer several times the frame: only a
    // player's window on a real GPU takes them by default.
    if (shown && !softwareDriver()) samples = std::min(4, maxSamples());
    // The sample count must be settled by now, as frameSize() reads it to decide whether to
    // allocate multisampled storage.
    return frameSize(width, height) ? std::string() : "offscreen frame incomplete";
  }

  // Reallocates the frame's buffers at a new size, and the multisampled pair when samples is 2 or
  // more. Returns false only when the single-sampled frame cannot be had. The context must be
  // current.
  bool frameSize(int width, int height) {
    // Beyond the driver's limit the storage calls fail and keep the old size.
    GLint most = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &most);
    if (width > most || height > most) return false;
    // Drains errors left by earlier calls, which the check below would otherwise take for a
    // failure of this allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    if (samples < 2) return true;
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    if (glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    samples = 0;  // smooth edges are the first thing to give up at a size the driver cannot hold
    return true;
  }

  bool current() { return SDL_GL_MakeCurrent(window, context) == 0; }

  // The scaled scene's buffers at `size`; false when the driver cannot hold them.
  bool sceneTarget(glm::ivec2 size) {
    // Sizes asked for are at least 1x1, so the initial 0x0 never matches and the first call always
    // allocates.
    if (size == sceneBuffers) return true;
    if (!sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const bool ok = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // After a failure the size is forgotten, so the next request allocates again instead of taking
    // the broken buffers for good ones.
    sceneBuffers = ok ? size : glm::ivec2{0, 0};
    return ok;
  }

  static int maxSamples() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &n);
    return n;
  }

  // Recognises a CPU renderer by its name in the driver's renderer string. Needs a current
  // context.
  static bool softwareDriver() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
      if (renderer.find(software) != std::string::npos) return true;
    return false;
  }
};

// Constructor and destructor are defined here, where Gl is complete, because destroying gl_ needs
// Gl's own destructor.
GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

std::string GlRenderer::open(int width, int height, bool visible) {
  // The old window and context are gone before the arguments are checked, so a failed open()
  // leaves the renderer closed, with size 0x0.
  gl_.reset();
  width_ = height_ = 0;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return "frame size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
  auto gl = std::make_unique<Gl>();
  std::string error = gl->build(width, height, visible);
  if (!error.empty()) return error;
  gl_ = std::move(gl);
  width_ = width;
  height_ = height;
  return {};
}

bool GlRenderer::isOpen() const { return gl_ != nullptr; }

// The window stays owned by gl_: the pointer is dead after the next open() or once the renderer is
// destroyed.
SDL_Window* GlRenderer::sdlWindow() const { return gl_ ? gl_->window : nullptr; }

bool GlRenderer::resize(int width, int height) {
  if (!gl_ || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (width == width_ && height == height_) return true;
  if (!gl_->current() || !gl_->frameSize(width, height)) return false;
  // Recorded only after the buffers were reallocated, since blits and read-back use these numbers
  // as the frame's extent.
  width_ = width;
  height_ = height;
  return true;
}

// Returns the count really in use, which may be lower than asked: with a driver limit of 4, asking
// for 8 gives at most 4, and asking for 1 gives 0.
int GlRenderer::setMultisampling(int samples) {
  if (!gl_ || !gl_->current()) return 0;
  const int wanted = samples < 2 ? 0 : std::min(samples, Gl::maxSamples());
  const int before = gl_->samples;
  gl_->samples = wanted;
  if (!gl_->frameSize(width_, height_)) {
    gl_->samples = before;
    // Run again with the earlier count so the storage matches it; frameSize() may itself drop
    // samples to 0, so the field is read back for the result.
    gl_->frameSize(width_, height_);
  }
  return gl_->samples;
}

int GlRenderer::multisampling() const { return gl_ ? gl_->samples : 0; }

void GlRenderer::present() {
  if (!gl_ || !gl_->visible || !gl_->current()) return;
  int w = 0, h = 0;
  // On a high-density display the drawable has more pixels than the window's nominal size, so the
  // blit stretches the frame to this size.
  SDL_GL_GetDrawableSize(gl_->window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(gl_->window);
}

glm::ivec2 scaledSceneSize(glm::ivec2 frame, float scale) {
  if (!(scale < 1.0f)) return frame;  // NaN too: the full frame
  scale = std::max(scale, GraphicsOptions::kMinSceneScale);
  // Rounds to the nearest pixel but never to 0: where the minimum allows a scale of 0.75, 1281x721
  // becomes 961x541.
  return {std::max(1, static_cast<int>(std::lround(frame.x * scale))),
          std::max(1, static_cast<int>(std::lround(frame.y * scale)))};
}

void GlRenderer::renderFrame(World& world) {
  if (!gl_ || !gl_->current()) return;
  Gl& g = *gl_;
  const glm::ivec2 frame{width_, height_};
  // Shadows need both the renderer's permission and the world's own setting, combined anew for
  // each frame.
  g.scene->setShadows(g.shadowsAllowed && world.graphics.shadows);
  glm::ivec2 scene = scaledSceneSize(frame, world.graphics.sceneScale);
  if (scene != frame && !g.sceneTarget(scene)) scene = frame;  // the full frame rather than none
  // A scaled scene is blitted into the single-sampled frame: blits into a
  // multisampled buffer are not allowed everywhere.
  const bool scaled = scene != frame;
  // Three cases: a scaled scene ends up in fbo, a full-size one goes to msFbo when multisampling
  // is on, and otherwise straight to fbo.
  const GLuint target = scaled ? g.fbo : g.samples > 1 ? g.msFbo : g.fbo;
  const GLuint sceneTarget = scaled ? g.sceneFbo : target;
  glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
  glViewport(0, 0, scene.x, scene.y);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g.scene->draw(world, sceneTarget, scene, *g.textures);
  g.lastScene = scene;
  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The blit left separate read and draw bindings, and the viewport still has the scene's size;
    // the interface needs both on the full frame.
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glViewport(0, 0, width_, height_);
  }
  // User interface over it, at the full size.
  g.ui->draw(world, frame, *g.textures);
  // Leaves no vertex array bound, so a later element buffer binding cannot alter one by accident.
  glBindVertexArray(0);
  if (!scaled && g.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    // Resolves the samples into fbo. GL demands equal source and destination sizes for this, which
    // holds as both are the full frame.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Sent on its way, not waited for: reading the frame back or swapping waits.
  glFlush();
}

void GlRenderer::finish() {
  if (gl_ && gl_->current()) glFinish();
}

ScenePass::Stats GlRenderer::sceneStats() const { return gl_ ? gl_->scene->stats() : ScenePass::Stats{}; }

void GlRenderer::setShadows(bool on) {
  if (gl_) gl_->shadowsAllowed = on;
}

// Asks the scene pass, not the permission flag, so a setShadows() call shows here only after
// renderFrame() has passed it on.
bool GlRenderer::shadows() const { return gl_ && gl_->scene->shadows(); }

glm::ivec2 GlRenderer::sceneSize() const { return gl_ ? gl_->lastScene : glm::ivec2{0, 0}; }

bool GlRenderer::softwareDriver() const { return gl_ && gl_->current() && Gl::softwareDriver(); }

// Returns RGBA bytes, top row first, or an empty vector when there is no usable context.
std::vector<uint8_t> GlRenderer::readPixels() {
  if (!gl_ || !gl_->current()) return {};
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->fbo);
  // Rows are packed without padding, as the buffer expects; an alignment of 8 would stretch a
  // 3-pixel row from 12 bytes to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  // GL delivers the bottom row first, so rows are copied in reverse: at height 3, row 0 comes from
  // row 2.
  for (int y = 0; y < height_; ++y)
    std::memcpy(topDown.data() + static_cast<size_t>(y) * row, bottomUp.data() + static_cast<size_t>(height_ - 1 - y) * row,
                row);
  return topDown;
}

bool GlRenderer::writePng(const std::string& path) {
  std::vector<uint8_t> pixels = readPixels();
  if (pixels.empty()) return false;
  // The hv:: prefix is needed because the member of the same name hides the free function.
  return hv::writePng(path, RgbaImage{width_, height_, std::move(pixels)});
}

}  // namespace hv
