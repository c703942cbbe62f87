// Derives the triangle list of every one of the 256 cube cases by finding the rotation of the cube
// (with inside and outside swapped for cases of more than four inside corners) that turns the case
// into one of the primitive patterns, then translating the primitive's edges into the case's edges.
#include "metaball/core/metaball_builder.h"

using MB = MetaballBuilder;

void MB::MB3DPatternMatchingInfo::Match(const MB3DCubeInOut& src) {
  PrimaryPatternIndex = -1;
  bFlipInOut = src.inCount > 4;
  const int n = bFlipInOut ? 8 - src.inCount : src.inCount;
  for (int i = 0; i < MB3D_PATTERN_COUNT; ++i) {
    const MB3DCubePrimitivePattern& prim = __primitivePatterns[i];
    if (n != prim.InOut.inCount) continue;
    int8_t dir[3];
    // The loops count with Origin's own components; the first frame that fits wins.
    for (Origin.x() = 0; Origin.x() < 2; ++Origin.x()) {
      dir[0] = Origin.x() == 0 ? 1 : -1;
      for (Origin.y() = 0; Origin.y() < 2; ++Origin.y()) {
        dir[1] = Origin.y() == 0 ? 1 : -1;
        for (Origin.z() = 0; Origin.z() < 2; ++Origin.z()) {
          dir[2] = Origin.z() == 0 ? 1 : -1;
          // An even origin reverses an even number of axes, so the axes go in cyclic order; an odd
          // one reverses an odd number and takes them anti-cyclically: every frame is a rotation.
          const int s = (Origin.x() + Origin.y() + Origin.z()) % 2 == 0 ? 1 : 2;
          for (int a = 0; a < 3; ++a) {
            const int b = (a + s) % 3;
            const int d = (a + 2 * s) % 3;
            Axis = {MB3DCubeVector(), MB3DCubeVector(), MB3DCubeVector()};
            Axis[0].SetAxisVector(a, dir[a]);
            Axis[1].SetAxisVector(b, dir[b]);
            Axis[2].SetAxisVector(d, dir[d]);
            bool all = true;
            for (int8_t j = 0; j < 2; ++j) {
              for (int8_t k = 0; k < 2; ++k) {
                for (int8_t l = 0; l < 2; ++l) {
                  const MB3DCubeVector corner(j, k, l);
                  const MB3DCubeVector q = SampleVertex(corner);
                  const bool same = src.At(q) == prim.InOut.At(corner);
                  if (same == bFlipInOut) all = false;
                }
              }
            }
            if (all) {
              PrimaryPatternIndex = i;
              return;
            }
          }
        }
      }
    }
  }
}

const MB::MB3DIndexList& MB::MB3DPatternMatchingInfo::GetTargetPrimitiveIndexBuffer() const {
  const MB3DCubePrimitivePattern& prim = __primitivePatterns[PrimaryPatternIndex];
  if (bFlipInOut && prim.IndexBufAlter && prim.IndexBufAlter->size() > 0) return *prim.IndexBufAlter;
  return prim.IndexBuf;
}

MB::MB3DCubeVector MB::MB3DPatternMatchingInfo::SampleVertex(const MB3DCubeVector& primaryPos) const {
  return Origin + Axis[0] * primaryPos.x() + Axis[1] * primaryPos.y() + Axis[2] * primaryPos.z();
}

void MB::MB3DPatternMatchingInfo::SampleSegment(int primarySegmentID, int8_t& out_axis, int8_t& out_a_1,
                                                int8_t& out_a_2) const {
  const int a = primarySegmentID / 4;
  const int b1 = primarySegmentID % 2;
  const int b2 = (primarySegmentID / 2) % 2;
  out_axis = Axis[a].axisIdx;
  const MB3DCubeVector p = Origin + Axis[(a + 1) % 3] * b1 + Axis[(a + 2) % 3] * b2;
  out_a_1 = p.e[(out_axis + 1) % 3];
  out_a_2 = p.e[(out_axis + 2) % 3];
}

void MB::MB3DCubePattern::Init(int8_t patternIdx) {
  PatternIdx = patternIdx;
  const MB3DCubeInOut inOut(patternIdx);
  MatchingInfo.Match(inOut);
  if (MatchingInfo.PrimaryPatternIndex < 0) return;  // cannot happen with the primitive table
  const MB3DIndexList& list = MatchingInfo.GetTargetPrimitiveIndexBuffer();
  const int n = list.size();
  for (int i = 0; i < n; ++i) {
    int8_t axis = 0, a1 = 0, a2 = 0;
    MatchingInfo.SampleSegment(list[i], axis, a1, a2);
    const int edge = 4 * axis + 2 * a2 + a1;
    // A swapped case reads the mapped list backwards, which turns every triangle's winding around.
    IndexBuf[MatchingInfo.bFlipInOut ? n - 1 - i : i] = edge;
  }
}
