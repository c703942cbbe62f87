// The game's program: parses the command line and runs the scene in a window or headless.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/app_runner.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

namespace {

// Until the game scene exists: a camera looking at a lit box over a ground plane.
void BuildPlaceholderScene(engine::Scene& scene) {
  engine::GameObject* cam = scene.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  cam->transform().SetPosition({0.f, 2.5f, -6.f});
  cam->transform().SetEulerAngles({15.f, 0.f, 0.f});

  engine::GameObject* box = scene.CreateObject("Box");
  box->AddComponent<engine::MeshFilter>()->mesh = engine::MakeBox();
  box->AddComponent<engine::MeshRenderer>()->material().color = {1.f, 0.55f, 0.7f, 1.f};
  box->transform().SetPosition({0.f, 0.5f, 0.f});
  box->transform().SetEulerAngles({0.f, 30.f, 0.f});

  engine::GameObject* ground = scene.CreateObject("Ground");
  ground->AddComponent<engine::MeshFilter>()->mesh = engine::MakePlane(6.f, 40.f);
  ground->AddComponent<engine::MeshRenderer>()->material().color = {0.95f, 0.9f, 0.8f, 1.f};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Jelly Run"};
  engine::AppOptions options;
  long long seed = -1;
  double at = 0.0;
  cli.add_flag("--headless", options.headless, "run without a window (EGL, offscreen)");
  cli.add_option("--frames", options.maxFrames, "stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--seed", seed, "seed of the random source (default: unseeded)");
  auto* shot = cli.add_option("--screenshot", options.screenshotPath, "save a PNG of the frame at game time --at, then stop");
  cli.add_option("--at", at, "game time of the screenshot in seconds")->check(CLI::NonNegativeNumber)->needs(shot);
  CLI11_PARSE(cli, argc, argv);
  options.screenshotAt = at;
  // A headless run with nothing else to end it stops after two seconds of frames.
  if (options.headless && options.maxFrames == 0 && options.screenshotPath.empty()) options.maxFrames = 120;

  if (seed >= 0) engine::Random::Seed(static_cast<uint64_t>(seed));
  engine::Scene scene;
  BuildPlaceholderScene(scene);
  engine::AppRunner runner(scene, options);
  const int code = runner.Run();
  if (code == 0 && options.headless)
    std::printf("ran %ld frames, game time %.3f s\n", runner.FramesRun(), scene.time.time);
  return code;
}
