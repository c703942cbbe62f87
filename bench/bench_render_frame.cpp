// A full headless frame: the scene step plus drawing 200 lit boxes and one mesh that is
// changed (and so uploaded) every frame, as the blob's surface is.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/platform/gl_context.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

static void BM_HeadlessFrame(benchmark::State& state) {
  engine::HeadlessGlContext context;
  std::string error;
  if (!context.Create(&error)) {
    state.SkipWithError(("no headless GL context: " + error).c_str());
    return;
  }
  {
    engine::Scene scene;
    scene.screen.SetResolution(324, 576);
    engine::Renderer::Options options;
    options.offscreenWindow = true;
    scene.AddSystem(std::make_unique<engine::Renderer>(options));
    engine::GameObject* cam = scene.CreateObject("cam");
    cam->AddComponent<engine::Camera>();
    cam->transform().SetPosition({0.f, 5.f, -10.f});
    cam->transform().SetEulerAngles({20.f, 0.f, 0.f});
    auto box = engine::MakeBox();
    for (int i = 0; i < 200; ++i) {
      engine::GameObject* o = scene.CreateObject("box");
      o->AddComponent<engine::MeshFilter>()->mesh = box;
      o->AddComponent<engine::MeshRenderer>();
      o->transform().SetPosition({static_cast<float>(i % 5) * 1.5f - 3.f, 0.5f, static_cast<float>(i / 5) * 2.f});
    }
    auto blob = engine::MakeSphere(0.5f, 48, 32);
    engine::GameObject* b = scene.CreateObject("blob");
    b->AddComponent<engine::MeshFilter>()->mesh = blob;
    b->AddComponent<engine::MeshRenderer>()->material().shader = "jelly";
    for (auto _ : state) {
      blob->MarkChanged();
      scene.Step(1.f / 60.f);
      // Waiting for the GPU makes the time cover the whole frame, not just its submission.
      glFinish();
    }
  }
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
