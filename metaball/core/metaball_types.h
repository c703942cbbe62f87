#pragma once
// The toolkit's namespace, `jelly`, and the engine value types its interface speaks in, named there
// too: vectors and rotations (GLM), the mesh with its bounds, colours and bone weights, and the error
// for malformed input.
//
// The game's own build also sees the toolkit's names without the namespace (it defines
// JELLY_METABALL_GLOBAL_NAMES); a program built against the installed toolkit sees only jelly::.
#include "engine/core/error.h"
#include "engine/core/math.h"
#include "engine/geometry/mesh.h"

namespace jelly {

using engine::BoneWeight;
using engine::Bounds;
using engine::Color;
using engine::Error;
using engine::Mat4;
using engine::Mesh;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

}  // namespace jelly
