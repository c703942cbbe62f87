// jelly-sculpt: walk around a sculpting surface and grow or dig it with two weapons.
#include "demo/demo_cli.h"
#include "demo/sculpt_scene.h"

int main(int argc, char** argv) {
  DemoProgram program;
  program.name = "jelly-sculpt";
  program.description = "Walk around a clay ground; the sphere gun grows it, the tunnel gun digs it.";
  program.keys = "WASD / arrows: walk    mouse: look    Space: fire    Shift: switch weapon    Esc: quit";
  SculptScene* built = nullptr;
  // Declared in main because the build and status functions capture it by reference and are called
  // while RunDemoProgram runs.
  SculptScene scene_;
  program.build = [&](engine::Scene& scene) -> std::function<size_t()> {
    scene_ = BuildSculptScene(scene);
    built = &scene_;
    // Copied by value into the returned function, which outlives this local variable.
    IncrementalModeling* surface = scene_.surface;
    return [surface] { return surface->Mesh() ? surface->Mesh()->VertexCount() : size_t{0}; };
  };
  program.status = [&]() -> std::string {
    // Until build has run there is no walker to ask, so the status stays empty.
    if (!built || !built->walker) return {};
    return built->walker->CurrentWeapon() == built->tunnelGun ? "weapon: tunnel gun (digs)"
                                                              : "weapon: sphere gun (grows)";
  };
  program.script = SculptDemoScript;
  return RunDemoProgram(program, argc, argv);
}
