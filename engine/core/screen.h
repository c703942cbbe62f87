#pragma once
// Screen size in pixels, the 3D scene's render resolution and the preferred refresh rate.

namespace engine {

struct Screen {
  int width = 540;
  int height = 960;
  int renderWidth = 540;    // the 3D scene renders at this size, scaled to the window
  int renderHeight = 960;
  int targetFrameRate = 60;

  void SetResolution(int w, int h) {
    renderWidth = w > 0 ? w : 1;
    renderHeight = h > 0 ? h : 1;
  }
};

}  // namespace engine
