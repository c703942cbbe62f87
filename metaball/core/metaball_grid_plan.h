#pragma once
// How the cell entry points size a grid, for callers that report on a build (the toolkit command)
// without reaching into the builder.
#include <cstdint>

#include "engine/geometry/mesh.h"

namespace jelly::metaball_grid {

// Cell size aiming at quality (clamped to 0..1) x the grid cell limit for the box volume; zero,
// infinite or not a number when the box has no volume or the quality leaves no target cells.
float AutoCellSize(const engine::Bounds& box, float quality);

// The entry points' estimate of the grid cells of a box: the truncated cells per axis multiplied
// (an axis thinner than one cell counts one), infinite for a cell size that is not a positive
// finite number. A build is refused when this exceeds the limit.
double EstimateGridCells(const engine::Bounds& box, float cellSize);

// Grid points the build samples for the box: (2 x (ceil(extent / cell) + 1)) per axis, multiplied.
int64_t GridPoints(const engine::Bounds& box, float cellSize);

}  // namespace jelly::metaball_grid

#ifdef JELLY_METABALL_GLOBAL_NAMES
namespace metaball_grid = jelly::metaball_grid;
#endif
