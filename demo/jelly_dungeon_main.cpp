// jelly-dungeon: walk through a dungeon made of metaballs and add balls to its walls.
#include "demo/demo_cli.h"
#include "demo/dungeon_scene.h"

int main(int argc, char** argv) {
  DemoProgram program;
  program.name = "jelly-dungeon";
  program.description = "Walk through a dungeon made of metaballs; Space adds a ball where you look.";
  program.keys = "WASD / arrows: walk    mouse: look    Space: add a ball    Esc: quit";
  program.build = [](engine::Scene& scene) -> std::function<size_t()> {
    DungeonSeed* seed = BuildDungeonScene(scene).seed;
    return [seed] { return seed->Mesh() ? seed->Mesh()->VertexCount() : size_t{0}; };
  };
  program.script = DungeonDemoScript;
  return RunDemoProgram(program, argc, argv);
}
