// Compares two PNG images pixel by pixel.
//   render_png_diff A.png B.png TOLERANCE MAX_FRACTION
// Exit 0 when both have the same size and at most MAX_FRACTION of the pixels differ in
// some channel by more than TOLERANCE (0..255); prints the figures either way.
#include <cstdio>
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: render_png_diff A.png B.png TOLERANCE MAX_FRACTION\n");
    return 2;
  }
  int wa = 0, ha = 0, wb = 0, hb = 0, n = 0;
  unsigned char* a = stbi_load(argv[1], &wa, &ha, &n, 3);
  unsigned char* b = stbi_load(argv[2], &wb, &hb, &n, 3);
  if (!a || !b) {
    std::fprintf(stderr, "render_png_diff: cannot read %s\n", !a ? argv[1] : argv[2]);
    return 2;
  }
  if (wa != wb || ha != hb) {
    std::fprintf(stderr, "render_png_diff: sizes differ: %dx%d and %dx%d\n", wa, ha, wb, hb);
    return 1;
  }
  const int tolerance = std::atoi(argv[3]);
  const double maxFraction = std::atof(argv[4]);
  long over = 0;
  int maxDiff = 0;
  double sum = 0.0;
  const long pixels = static_cast<long>(wa) * ha;
  for (long i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(a[i * 3 + c]) - int(b[i * 3 + c]));
      worst = d > worst ? d : worst;
      sum += d;
    }
    maxDiff = worst > maxDiff ? worst : maxDiff;
    if (worst > tolerance) ++over;
  }
  const double fraction = static_cast<double>(over) / static_cast<double>(pixels);
  std::printf("%dx%d: largest channel difference %d, mean %.4f, %ld pixels (%.4f%%) over %d\n", wa, ha, maxDiff,
              sum / (pixels * 3.0), over, fraction * 100.0, tolerance);
  stbi_image_free(a);
  stbi_image_free(b);
  return fraction <= maxFraction ? 0 : 1;
}
