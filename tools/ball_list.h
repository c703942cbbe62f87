#pragma once
// The ball list of jelly-mesh: a JSON object
//   {"balls": [{"center": [x, y, z], "radius": r, "density": d, "color": [r, g, b]}],
//    "cellSize": h, "threshold": t}
// with "density" (default 1), "color", "cellSize" and "threshold" optional. Every number must be
// finite in single precision and every radius at least 0.
#include <optional>
#include <string>

#include "engine/core/error.h"
#include "metaball/core/metaball_cell.h"

// A ball list that cannot be read; the message names the place (`source` and the member).
struct BallListError : engine::Error {
  using engine::Error::Error;
};

struct BallList {
  std::optional<float> cellSize;
  std::optional<float> threshold;
};

// Adds one cell per ball to `cluster`; `source` (a file name) begins every message.
BallList ReadBallList(const std::string& text, const std::string& source, MetaballCellCluster& cluster);
