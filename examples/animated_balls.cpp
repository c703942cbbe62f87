// Five balls circling and bobbing; the surface is rebuilt from them every frame, as a game would,
// and the time of each rebuild is measured.
//   animated_balls [FRAMES]   (default 120)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <metaball/core/metaball_builder.h>
#include <metaball/core/metaball_cell.h>

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
  // atoi gives 0 for text that is not a number, so that ends here too; past this point at least
  // one frame is timed, which the median and back() below rely on.
  if (frames <= 0) {
    std::fprintf(stderr, "usage: animated_balls [FRAMES]\n");
    return 2;
  }
  jelly::MetaballCellCluster balls;
  constexpr int kBalls = 5;
  // All start at the origin; the loop below places them before the first build.
  for (int i = 0; i < kBalls; ++i) balls.AddCell(jelly::Vec3{0.f}, 0.f, 0.9f);

  auto& builder = jelly::MetaballBuilder::Instance();
  std::vector<double> ms;
  size_t vertices = 0;
  for (int frame = 0; frame < frames; ++frame) {
    // Time comes from the frame number and not from a clock, so a slow build does not change the
    // positions of later frames.
    const float t = static_cast<float>(frame) / 60.f;  // 60 frames a second
    for (int i = 0; i < kBalls; ++i) {
      // The balls are spaced a fifth of a turn apart: at frame 0 ball 1 has a = 1.257 and sits
      // near (0.22, 0.18, 0.67).
      const float a = t * 1.5f + static_cast<float>(i) * 6.2831853f / kBalls;
      balls.GetCell(i)->modelPosition = {0.7f * std::cos(a), 0.3f * std::sin(2.f * a + t), 0.7f * std::sin(a)};
    }
    // Declared outside the timed span, so letting go of the previous frame's mesh is not measured.
    std::shared_ptr<jelly::Mesh> mesh;
    const auto start = std::chrono::steady_clock::now();
    const auto refusal =
        builder.CreateMesh(balls, 0.15f, 0.06f, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}, mesh);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (refusal) {
      std::fprintf(stderr, "animated_balls: %s\n", refusal->c_str());
      return 1;
    }
    vertices = mesh->VertexCount();
    if (vertices == 0) {
      std::fprintf(stderr, "animated_balls: frame %d gave an empty surface\n", frame);
      return 1;
    }
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%d frames, %zu vertices in the last; build time per frame: median %.3f ms, slowest %.3f ms\n", frames,
              vertices, sorted[sorted.size() / 2], sorted.back());
  return 0;
}
