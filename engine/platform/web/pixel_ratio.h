#pragma once
// The canvas's backing store: device pixels per CSS pixel, at most two. A phone
// at three device pixels per CSS pixel would otherwise fill more than twice the
// pixels for a picture the eye hardly tells apart at arm's length.
#include <emscripten/html5.h>

#include <algorithm>

namespace engine {

constexpr double kMaxBackingPixelRatio = 2.0;

inline double BackingPixelRatio() {
  const double ratio = emscripten_get_device_pixel_ratio();
  return ratio > 0.0 ? std::min(ratio, kMaxBackingPixelRatio) : 1.0;
}

}  // namespace engine
