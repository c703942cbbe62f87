/*
 * Drives a scene frame by frame, in a window or headless. Open must succeed before Frame does any
 * work; it picks the window, the headless context or neither, sets the scene's screen size and,
 * when rendering, hands a renderer to the scene. Frame then polls the window, queues due scripted
 * pointers, chooses a frame time, steps the scene and decides whether the run goes on. Run wraps
 * both in a loop and turns the outcome into an exit code.
 */
#include "engine/render/app_runner.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/platform/window.h"

namespace engine {

AppRunner::AppRunner(Scene& scene, AppOptions options) : scene_(scene), options_(std::move(options)) {
  // The stable sort keeps events with equal times in the order given, so a Down and an Up both at
  // 1.0 stay in that order.
  std::stable_sort(options_.pointerScript.begin(), options_.pointerScript.end(),
                   [](const ScriptedPointer& a, const ScriptedPointer& b) { return a.at < b.at; });
}

// The scene owns the renderer, so the scene must outlive this runner.
AppRunner::~AppRunner() {
  // GL objects go while their context is still current.
  if (renderer_) {
    if (headless_) headless_->MakeCurrent();
    renderer_->ReleaseGl();
  }
}

bool AppRunner::IsGles() const { return renderer_ && renderer_->IsGles(); }

bool AppRunner::Open() {
  if (opened_) return true;
  if (options_.noRender) {
    if (!options_.headless) {
      error_ = "a run without rendering must be headless (add --headless)";
      return false;
    }
    if (!options_.screenshotPath.empty()) {
      error_ = "a screenshot needs rendering; drop --no-render to take one";
      return false;
    }
    // With no renderer the screen still needs a size, since camera projection reads it.
    scene_.screen.width = options_.width;
    scene_.screen.height = options_.height;
    opened_ = true;
    return true;
  }
  Renderer::Options ro;
  if (options_.headless) {
    headless_ = std::make_unique<HeadlessGlContext>();
    std::string why;
    if (!headless_->Create(&why)) {
      error_ = "cannot make a headless GL context: " + why;
      headless_.reset();
      return false;
    }
    ro.offscreenWindow = true;
  } else {
    window_ = std::make_unique<Window>();
    std::string why;
    Window::Options wo;
    wo.width = options_.width;
    wo.height = options_.height;
    wo.title = options_.title;
    if (!window_->Open(wo, &why)) {
      error_ = why + "; run with --headless to play without a window";
      window_.reset();
      return false;
    }
    window_->Attach(scene_);
    window_->focusChanged.Add([this](bool focused) {
      // Back in focus the clock restarts, so the time spent away is not one long frame
      // (a browser draws no frames at all while its page is hidden).
      if (focused) lastTime_ = -1.0;
      focusChanged.Invoke(focused);
    });
  }
  // The window's framebuffer can differ from the requested size on scaled displays, so its own
  // size is used.
  scene_.screen.width = window_ ? window_->Width() : options_.width;
  scene_.screen.height = window_ ? window_->Height() : options_.height;
  renderer_ = scene_.AddSystem(std::make_unique<Renderer>(ro));
  // Set before the event fires, so a handler that calls Open again gets true at once.
  opened_ = true;
  rendererReady.Invoke(*renderer_);
  return true;
}

void AppRunner::FeedScript() {
  // Events whose time has come go in before the frame that reaches it.
  while (nextScripted_ < options_.pointerScript.size() &&
         options_.pointerScript[nextScripted_].at <= scene_.time.time + 1e-9) {
    const ScriptedPointer& e = options_.pointerScript[nextScripted_++];
    scene_.input.QueuePointer({e.phase, e.position, 0});
  }
}

bool AppRunner::Frame() {
  if (failed_ || !opened_) {
    if (!opened_ && error_.empty()) error_ = "the runner was not opened";
    return false;
  }
  if (stopRequested_) return false;
  if (window_) {
    if (window_->ShouldClose()) return false;
    window_->PollEvents();
  }
  FeedScript();

  float dt = options_.frameSeconds;
  if (window_ && !options_.fixedFrameTime) {
    const double now = Window::Now();
    const bool measured = lastTime_ >= 0.0;
    // With no earlier frame to measure from, at the start or after focus returns, the nominal
    // frame time stands in and the scaler is not fed.
    dt = measured ? static_cast<float>(now - lastTime_) : options_.frameSeconds;
    lastTime_ = now;
    // Long frames lower the 3D scene's resolution, quick ones raise it again.
    if (measured && options_.dynamicResolution) scaler_.OnFrame(dt, scene_.screen);
  }
  scene_.Step(dt);
  ++frames_;

  // Read after the step, so a stop requested during it still lets this frame reach the screen.
  bool done = stopRequested_;
  if (renderer_ && !options_.screenshotPath.empty() && !screenshotTaken_ &&
      scene_.time.time + 1e-9 >= options_.screenshotAt) {
    // Marked before saving, so the save is tried once only.
    screenshotTaken_ = true;
    if (!renderer_->SaveScreenshot(options_.screenshotPath)) {
      error_ = "cannot write the screenshot " + options_.screenshotPath;
      failed_ = true;
      return false;
    }
    done = true;
  }
  if (window_) window_->SwapBuffers();
  if (options_.maxFrames > 0 && frames_ >= options_.maxFrames) done = true;
  return !done;
}

int AppRunner::Run() {
  if (!Open()) {
    std::fprintf(stderr, "jellyrun: %s\n", error_.c_str());
    return 1;
  }
  while (Frame()) {}
  if (failed_) {
    std::fprintf(stderr, "jellyrun: %s\n", error_.c_str());
    return 1;
  }
  // A run that ends normally but too early for its screenshot, say through maxFrames, still counts
  // as a failure.
  if (!options_.screenshotPath.empty() && !screenshotTaken_) {
    std::fprintf(stderr, "jellyrun: the run ended at game time %.3f s, before the screenshot time %.3f s\n",
                 scene_.time.time, options_.screenshotAt);
    return 1;
  }
  return 0;
}

}  // namespace engine
