#pragma once
// The mesh as binary glTF 2.0 (.glb): one mesh of one triangle primitive with positions, normals,
// uvs and (optionally) vertex colours, one node and one scene.
//
// The engine's coordinates are left-handed (x right, y up, z forward); glTF's are right-handed
// with +y up, +z the front of the asset and -x its right. So x is negated in positions and
// normals, every triangle is written the other way round (so that its front stays outside), and v
// is flipped (glTF's uv origin is the image's top-left corner).
#include <string>

#include "engine/geometry/mesh.h"

// The .glb file's bytes. An empty mesh gives a scene with no node (glTF has no empty buffers).
std::string EncodeGlb(const engine::Mesh& mesh, bool withColor);
