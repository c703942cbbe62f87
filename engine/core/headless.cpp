/*
 * Steps the scene to a time or condition, with a frame cap that ends either loop.
 */
#include "engine/core/headless.h"

namespace engine {

void HeadlessRunner::RunFor(double seconds, int maxFrames) {
  const double end = scene_.time.time + seconds;
  // The 1e-9 keeps a tiny rounding shortfall from costing an extra frame.
  for (int i = 0; i < maxFrames && scene_.time.time + 1e-9 < end; ++i) Frame();
}

bool HeadlessRunner::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

}  // namespace engine
