// Renders a fixed test scene through the app loop, in a window or headless, and saves a
// screenshot: the window-versus-headless check compares the two.
//   render_scene_shot [--headless] OUT.png
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/app_runner.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

namespace {

// The object takes its shader's name, so several objects share one name. The fog band is set on
// each material whatever its shader; road fades heights below 0.5 into the horizon colour, fully
// by -3.
void Add(engine::Scene& scene, std::shared_ptr<engine::Mesh> mesh, const char* shader, engine::Color color,
         engine::Vec3 pos, engine::Vec3 euler = {}, engine::Vec3 scale = engine::Vec3(1.f)) {
  engine::GameObject* o = scene.CreateObject(shader);
  o->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
  auto* mr = o->AddComponent<engine::MeshRenderer>();
  mr->material().shader = shader;
  mr->material().color = color;
  mr->material().SetFloat("_FogMinHeight", -3.f);
  mr->material().SetFloat("_FogMaxHeight", 0.5f);
  o->transform().SetPosition(pos);
  o->transform().SetEulerAngles(euler);
  o->transform().SetLocalScale(scale);
}

}  // namespace

int main(int argc, char** argv) {
  engine::AppOptions options;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    // The flag may stand before or after the path, and of several paths the last one wins.
    if (std::strcmp(argv[i], "--headless") == 0)
      options.headless = true;
    else
      out = argv[i];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: render_scene_shot [--headless] OUT.png\n");
    return 2;
  }
  options.screenshotPath = out;
  options.screenshotAt = 0.5;
  options.fixedFrameTime = true;

  engine::Scene scene;
  scene.screen.SetResolution(324, 576);  // 0.6 of the window, as the game renders
  engine::GameObject* cam = scene.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  // From height 4 and pitched 20 degrees down, the middle of the view meets height 0 about 4 / tan
  // 20 = 11 ahead, near z = 3, among the objects.
  cam->transform().SetPosition({0.f, 4.f, -8.f});
  cam->transform().SetEulerAngles({20.f, 0.f, 0.f});
  Add(scene, engine::MakePlane(6.f, 30.f, 8), "road", {0.98f, 0.85f, 0.9f, 1.f}, {0.f, 0.f, 8.f});
  // Its centre at height -4 lies below the fog band's lower edge of -3, while the tilt lifts its
  // far end towards the band.
  Add(scene, engine::MakePlane(6.f, 30.f, 8), "road", {0.8f, 0.9f, 0.98f, 1.f}, {0.f, -4.f, 30.f}, {-8.f, 0.f, 0.f});
  Add(scene, engine::MakeBox(), "lit", {0.95f, 0.35f, 0.3f, 1.f}, {-1.8f, 0.5f, 4.f}, {0.f, 25.f, 0.f});
  Add(scene, engine::MakeCylinder(), "lit", {0.35f, 0.6f, 0.95f, 1.f}, {1.8f, 1.f, 6.f});
  // Radius 0.5 scaled by 1.8 is 0.9, equal to its height, so the sphere just touches the road at
  // height 0.
  Add(scene, engine::MakeSphere(0.5f, 32, 20), "jelly", {0.45f, 0.9f, 0.4f, 1.f}, {0.f, 0.9f, 1.f}, {},
      engine::Vec3(1.8f));
  Add(scene, engine::MakeBox(), "unlit", {1.f, 0.85f, 0.2f, 1.f}, {0.f, 0.1f, 10.f}, {}, {6.f, 0.2f, 0.4f});

  engine::AppRunner runner(scene, options);
  return runner.Run();
}
