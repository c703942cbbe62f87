#pragma once
// Runs a scene: in a window with real frame times, or headless (EGL, no window) with a
// fixed frame time. Frame() runs exactly one frame and returns, so a host loop (a desktop
// loop here, a browser's animation callback elsewhere) drives it; the engine never blocks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"
#include "engine/render/render_scaler.h"

namespace engine {

class Renderer;
class Window;
class HeadlessGlContext;

// A pointer event a headless run feeds in once the game time reaches `at` seconds.
struct ScriptedPointer {
  double at = 0.0;
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0.f};
};

// The latest game time a screenshot may be asked for, in seconds: a run that has to play this
// long for one frame is a mistake (a level takes under a minute), not a picture to wait for.
constexpr double kLatestScreenshotAt = 600.0;

struct AppOptions {
  bool headless = false;
  // Headless only: run the same scene and frame loop with no GL context and no renderer at
  // all (nothing is drawn, so a screenshot cannot be taken).
  bool noRender = false;
  int width = 540;  // window (screen) size in pixels
  int height = 960;
  std::string title = "Jelly Run";
  // Frame time of a headless run; a windowed run uses real time unless fixedFrameTime is set.
  float frameSeconds = 1.f / 60.f;
  bool fixedFrameTime = false;
  // A window with real frame times: the 3D scene's resolution follows the frame times
  // (RenderScaler); fixed frame times and headless runs keep it as the scene sets it.
  bool dynamicResolution = true;
  // Stop after this many frames (0: no limit).
  int maxFrames = 0;
  // Save the first frame drawn at game time >= screenshotAt to this PNG, then stop.
  std::string screenshotPath;
  double screenshotAt = 0.0;
  std::vector<ScriptedPointer> pointerScript;
};

class AppRunner {
 public:
  AppRunner(Scene& scene, AppOptions options);
  ~AppRunner();
  AppRunner(const AppRunner&) = delete;
  AppRunner& operator=(const AppRunner&) = delete;

  // Makes the window or the headless context and adds the renderer to the scene. False with
  // Error() set when there is no display (and headless was not asked for), no GL context, or
  // the options contradict each other (no rendering with a window or a screenshot).
  // A headless run without rendering makes no context and no renderer.
  bool Open();
  // One frame: window events, the scene step (which draws), the screenshot, the buffer swap.
  // False once the run is over (window closed, frame limit, screenshot taken, stop requested,
  // or a failure, which Error() describes).
  bool Frame();
  // Open, then Frame until the run is over. 0 on success; 1 with the error printed otherwise.
  int Run();

  void RequestStop() { stopRequested_ = true; }
  void QueuePointer(const ScriptedPointer& e) { options_.pointerScript.push_back(e); }

  const std::string& Error() const { return error_; }
  // Null before Open and in a run without rendering.
  Renderer* renderer() const { return renderer_; }
  bool ScreenshotTaken() const { return screenshotTaken_; }
  long FramesRun() const { return frames_; }
  bool IsGles() const;

  // Window focus: false when lost, true when regained (the game pauses through it).
  Event<bool> focusChanged;
  // Fires once Open has made the renderer (overlay passes, such as the UI, attach here).
  Event<Renderer&> rendererReady;

 private:
  void FeedScript();

  Scene& scene_;
  AppOptions options_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<HeadlessGlContext> headless_;
  Renderer* renderer_ = nullptr;  // owned by the scene
  RenderScaler scaler_;
  std::string error_;
  size_t nextScripted_ = 0;
  long frames_ = 0;
  double lastTime_ = -1.0;
  bool screenshotTaken_ = false;
  bool stopRequested_ = false;
  bool failed_ = false;
  bool opened_ = false;
};

}  // namespace engine
