#pragma once
// How much a triangle mesh reads as one solid body: how many separate pieces it falls into, and
// how much of its convex hull it fills (1 for a convex body, lower for creases, necks and gaps).
#include "engine/geometry/mesh.h"

namespace engine {

struct MeshShape {
  int pieces = 0;           // connected pieces; vertices at the same place count as one
  float volume = 0.f;       // enclosed volume (the mesh is taken as closed)
  float hullVolume = 0.f;   // volume of the convex hull of its vertices
  float compactness = 0.f;  // volume / hullVolume, 0 for an empty or flat mesh
};

// Measures a triangle mesh in its own coordinates. `weld` is the distance under which two
// vertices are taken as the same point (surface builders emit a vertex per cell edge, so the
// pieces of one body meet at shared positions rather than shared indices).
MeshShape MeasureMeshShape(const Mesh& mesh, float weld = 1e-4f);

}  // namespace engine
