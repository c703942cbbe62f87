#pragma once
// The command line and run of the demonstration programs: a window by default, --headless,
// --screenshot FILE --at T, --demo (scripted walk, turns and shots), --frames, --help; a bad
// option is a usage error (exit 2).
#include <functional>
#include <string>

#include "demo/demo_pilot.h"
#include "engine/core/scene.h"
#include "engine/render/app_runner.h"

struct DemoProgram {
  std::string name;         // "jelly-dungeon"
  std::string description;  // for --help
  std::string keys;         // the on-screen key line
  // Builds the scene; returns the surface's vertex count reader.
  std::function<std::function<size_t()>(engine::Scene&)> build;
  std::function<DemoScript()> script;
  std::function<std::string()> status;  // optional second on-screen line, set by build
};

// Parses the command line and runs the program; returns the process exit code.
int RunDemoProgram(DemoProgram& program, int argc, char** argv);
