/*
 * Draw finds and keeps the surface, then DoDraw passes it the shape with a power of 1, or -1 when
 * bSubtract is set.
 */
#include "sculpt/im_brush.h"

#include "engine/core/log.h"
#include "sculpt/sculpt_utils.h"

void IMBrush::Draw() {
  if (!im) im = Utils::FindComponentInParents<IncrementalModeling>(&transform());
  if (!im) {
    engine::LogError("no IncrementalModeling component for this brush found in hierarchy.");
    return;
  }
  DoDraw();
}

void IMBrushBox::DoDraw() { im->AddBox(transform(), extents, PowerScale(), fadeRadius); }

void IMBrushSphere::DoDraw() { im->AddSphere(transform(), radius, PowerScale(), fadeRadius); }
