// The 15 primitive cube patterns from which the 256-entry case table is derived.
//
// Corner c of a cube is the offset (c & 1, (c >> 1) & 1, (c >> 2) & 1) from its lowest grid point.
// Edge 4A + 2*c2 + c1 runs along axis A (0 = X, 1 = Y, 2 = Z) from coordinate 0 to 1, with c1 its
// coordinate on axis (A + 1) mod 3 and c2 on axis (A + 2) mod 3.
#include "metaball/core/metaball_builder.h"

using P = MetaballBuilder::MB3DCubePrimitivePattern;
using L = MetaballBuilder::MB3DIndexList;
using IO = MetaballBuilder::MB3DCubeInOut;

// Indexed by primitive number 0 to 14. An entry holds the primitive's inside corners (flags of
// corners 0 to 7), its triangles as edge numbers in emission order, and for primitives 3 and 6 a
// second, connected triangle list used when a case matches with inside and outside swapped.
constinit const std::array<P, MetaballBuilder::MB3D_PATTERN_COUNT> MetaballBuilder::__primitivePatterns = {{
    {IO(0, 0, 0, 0, 0, 0, 0, 0), L(), std::nullopt},
    {IO(1, 0, 0, 0, 0, 0, 0, 0), L(0, 4, 8), std::nullopt},
    {IO(1, 0, 1, 0, 0, 0, 0, 0), L(1, 10, 0, 8, 0, 10), std::nullopt},
    {IO(1, 0, 0, 0, 0, 0, 1, 0), L(0, 4, 8, 3, 5, 10), L(0, 3, 8, 5, 8, 3, 0, 4, 3, 10, 3, 4)},
    {IO(1, 0, 0, 0, 0, 0, 0, 1), L(0, 4, 8, 3, 11, 7), std::nullopt},
    {IO(0, 1, 1, 1, 0, 0, 0, 0), L(10, 4, 0, 10, 0, 9, 10, 9, 11), std::nullopt},
    {IO(1, 0, 1, 0, 0, 0, 0, 1), L(1, 10, 0, 8, 0, 10, 3, 11, 7), L(3, 10, 7, 10, 8, 7, 8, 0, 7, 0, 1, 7, 1, 11, 7)},
    {IO(0, 0, 1, 0, 1, 0, 0, 1), L(10, 4, 1, 2, 8, 5, 3, 11, 7), std::nullopt},
    {IO(1, 1, 1, 1, 0, 0, 0, 0), L(10, 8, 11, 9, 11, 8), std::nullopt},
    {IO(1, 1, 0, 1, 0, 1, 0, 0), L(2, 7, 8, 8, 7, 4, 4, 7, 11, 4, 11, 1), std::nullopt},
    {IO(1, 0, 0, 1, 1, 0, 0, 1), L(2, 0, 5, 4, 5, 0, 3, 1, 7, 6, 7, 1), std::nullopt},
    {IO(1, 1, 0, 1, 0, 0, 0, 1), L(8, 9, 4, 4, 9, 3, 7, 3, 9, 1, 4, 3), std::nullopt},
    {IO(0, 1, 1, 1, 1, 0, 0, 0), L(2, 8, 5, 10, 4, 0, 10, 0, 9, 10, 9, 11), std::nullopt},
    {IO(1, 0, 0, 1, 0, 1, 1, 0), L(0, 4, 8, 3, 5, 10, 2, 7, 9, 11, 1, 6), std::nullopt},
    {IO(0, 1, 1, 1, 0, 1, 0, 0), L(2, 4, 0, 2, 11, 4, 7, 11, 2, 10, 4, 11), std::nullopt},
}};
