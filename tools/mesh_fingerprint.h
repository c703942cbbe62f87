#pragma once
// A fingerprint of a mesh: 64-bit FNV-1a over the bits of what jelly-mesh
// writes of it (per vertex the position, normal and uv floats and, with colour,
// the colour bytes; then the triangles' indices), as 16 hex digits. Two builds
// of a mesh with the same fingerprint are bit-identical for all practical
// purposes (the browser build is checked against the native one).
#include <string>

#include "engine/geometry/mesh.h"

std::string MeshFingerprint(const engine::Mesh& mesh, bool withColor);
