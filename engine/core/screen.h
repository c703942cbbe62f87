#pragma once
// Screen size in pixels, the 3D scene's render resolution and the preferred refresh rate.

namespace engine {

struct Screen {
  int width = 540;
  int height = 960;
  int renderWidth = 540;  // the 3D scene renders at this size, scaled to the window
  int renderHeight = 960;
  int targetFrameRate = 60;
  // The share of the render resolution drawn now (0 < scale <= 1): lowered while frames run
  // long and raised again when they are quick (RenderScaler). The UI is always drawn at the
  // full screen size.
  float renderScale = 1.f;

  void SetResolution(int w, int h) {
    renderWidth = w > 0 ? w : 1;
    renderHeight = h > 0 ? h : 1;
  }
  int RenderWidthNow() const { return Scaled(renderWidth); }
  int RenderHeightNow() const { return Scaled(renderHeight); }

 private:
  int Scaled(int size) const {
    const float s = renderScale > 0.f && renderScale < 1.f ? renderScale : 1.f;
    const int n = static_cast<int>(static_cast<float>(size) * s + 0.5f);
    return n > 0 ? n : 1;
  }
};

}  // namespace engine
