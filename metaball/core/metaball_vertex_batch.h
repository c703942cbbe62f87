#pragma once
// A batch of surface vertices in the form the attribute pass computes them: one array per
// quantity. The batch is gathered by the surface pass; its attributes are computed sixteen wide
// (AVX-512 file), eight wide (AVX2 file), four wide (SSE2 file) or one at a time (surface pass),
// with the same correctly rounded operations in the same order, so all give the same bits.
//
// Included by the AVX2 and AVX-512 files: plain records only, nothing inline with external linkage.

namespace metaball_detail {

constexpr int kVertexBatch = 64;

struct VertexBatch {
  alignas(32) float pa[kVertexBatch], pb[kVertexBatch];
  alignas(32) float ax[kVertexBatch], ay[kVertexBatch], az[kVertexBatch];
  alignas(32) float bx[kVertexBatch], by[kVertexBatch], bz[kVertexBatch];
  alignas(32) float gax[kVertexBatch], gay[kVertexBatch], gaz[kVertexBatch];
  alignas(32) float gbx[kVertexBatch], gby[kVertexBatch], gbz[kVertexBatch];
  alignas(32) float ca[4][kVertexBatch], cb[4][kVertexBatch];
  alignas(32) float t[kVertexBatch];
  alignas(32) float px[kVertexBatch], py[kVertexBatch], pz[kVertexBatch], u[kVertexBatch], v[kVertexBatch];
  alignas(32) float nx[kVertexBatch], ny[kVertexBatch], nz[kVertexBatch];
  alignas(32) float col[3][kVertexBatch];
};

// What every vertex of a build shares.
struct VertexBatchParams {
  float threshold = 0.f;
  float gradientMin = 0.f;  // squared length below which a point's gradient is left unscaled
  float normalMin = 0.f;    // length below which a normal becomes zero
  float uDir[3] = {0.f, 0.f, 0.f}, vDir[3] = {0.f, 0.f, 0.f}, uvOffset[3] = {0.f, 0.f, 0.f};
  bool reverse = false;  // normals along the gradient instead of against it
  bool withColor = false;
};

// Computes the attributes of vertices first, first + 1, ... of the batch in whole groups of its
// width while they lie below n, and returns where it stopped; the caller does the rest.
using VertexBatchComputer = int (*)(VertexBatch& b, const VertexBatchParams& p, int first, int n);

// The eight-wide computer, or null where the compiler cannot build it. Use it only where
// EightWidePassesActive() (the processor then runs it).
extern const VertexBatchComputer kEightWideVertexBatch;
// The sixteen-wide computer (it computes the whole batch), or null where the compiler cannot build
// it. Use it only where the sixteen-wide power kernel is the active one.
extern const VertexBatchComputer kSixteenWideVertexBatch;
// Where a batch's vertices go in the mesh lists: position, uv, normal and colour rows of 3, 2, 3
// and 4 floats, starting at the batch's first vertex; colours null when the build has none.
struct VertexBatchOut {
  float* positions = nullptr;
  float* uv = nullptr;
  float* normals = nullptr;
  float* colors = nullptr;
};

// Computes the attributes of the batch's first n vertices and writes them into the lists (colours
// with alpha 1); the batch keeps only each vertex's t.
using VertexBatchWriter = void (*)(VertexBatch& b, const VertexBatchParams& p, int n, const VertexBatchOut& out);

// The sixteen-wide writer, or null where the compiler cannot build it. Use it only where the
// sixteen-wide power kernel is the active one.
extern const VertexBatchWriter kSixteenWideVertexWriter;

// The four-wide computer, or null where the compiler cannot build it.
extern const VertexBatchComputer kFourWideVertexBatch;

}  // namespace metaball_detail
