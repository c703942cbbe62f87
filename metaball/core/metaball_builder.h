#pragma once
// The metaball mesh builder: turns a set of balls (or a ready-made grid of power values) into a
// triangle mesh by sampling the summed power on a regular grid and joining the vertices on the
// crossing grid edges cube by cube with a 256-entry case table. The case table is derived once per
// process from 15 primitive patterns (metaball_patterns.cpp, metaball_matching.cpp) during static
// initialisation (metaball_case_table.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_types.h"

struct MetaballBuilderTestAccess;  // the tests' and benchmarks' look inside

namespace jelly {

class MetaballCell;
class MetaballCellClusterInterface;

class MetaballBuilder {
 public:
  using Vec2 = engine::Vec2;
  using Vec3 = engine::Vec3;
  using Vec4 = engine::Vec4;

  // A corner, offset or axis vector of the unit cube with small integer components.
  struct MB3DCubeVector {
    std::array<int8_t, 3> e{0, 0, 0};
    // 0, 1 or 2 when exactly one component is non-zero, -1 otherwise.
    int8_t axisIdx = -1;

    constexpr MB3DCubeVector() = default;
    constexpr MB3DCubeVector(int8_t x_, int8_t y_, int8_t z_) : e{x_, y_, z_}, axisIdx(-1) { CalcAxis(); }

    // Component access; writing a component leaves axisIdx as it is.
    constexpr int8_t& x() { return e[0]; }
    constexpr int8_t& y() { return e[1]; }
    constexpr int8_t& z() { return e[2]; }
    constexpr int8_t x() const { return e[0]; }
    constexpr int8_t y() const { return e[1]; }
    constexpr int8_t z() const { return e[2]; }

    // Scans the components in order: the first non-zero one names the axis, a second one
    // turns axisIdx to -1 and ends the scan. axisIdx is not reset first.
    constexpr void CalcAxis() {
      for (int8_t i = 0; i < 3; ++i) {
        if (e[i] == 0) continue;
        if (axisIdx == -1) {
          axisIdx = i;
        } else {
          axisIdx = -1;
          break;
        }
      }
    }
    // Zero vector, then `value` on axis `axisIdx_` (or the zero vector with axisIdx -1 for value 0).
    constexpr void SetAxisVector(int axisIdx_, int8_t value) {
      e = {0, 0, 0};
      if (value != 0) {
        axisIdx = static_cast<int8_t>(axisIdx_);
        e[axisIdx_] = value;
      } else {
        axisIdx = -1;
      }
    }
    friend constexpr MB3DCubeVector operator+(const MB3DCubeVector& lh, const MB3DCubeVector& rh) {
      return MB3DCubeVector(static_cast<int8_t>(lh.e[0] + rh.e[0]), static_cast<int8_t>(lh.e[1] + rh.e[1]),
                            static_cast<int8_t>(lh.e[2] + rh.e[2]));
    }
    // rh is taken as a signed 8-bit value.
    friend constexpr MB3DCubeVector operator*(const MB3DCubeVector& lh, int rh) {
      const int8_t m = static_cast<int8_t>(rh);
      return MB3DCubeVector(static_cast<int8_t>(lh.e[0] * m), static_cast<int8_t>(lh.e[1] * m),
                            static_cast<int8_t>(lh.e[2] * m));
    }
  };

  // Inside (1) / outside (0) flags of a cube's eight corners.
  struct MB3DCubeInOut {
    int8_t bFill[2][2][2] = {};  // [z][y][x]
    int32_t inCount = 0;

    constexpr MB3DCubeInOut() = default;
    // Flags from the bits of a case number (bit c = corner c).
    constexpr explicit MB3DCubeInOut(int8_t patternIdx) {
      const auto bits = static_cast<uint8_t>(patternIdx);
      Init(bits & 1, (bits >> 1) & 1, (bits >> 2) & 1, (bits >> 3) & 1, (bits >> 4) & 1, (bits >> 5) & 1,
           (bits >> 6) & 1, (bits >> 7) & 1);
    }
    constexpr MB3DCubeInOut(int8_t a0, int8_t a1, int8_t a2, int8_t a3, int8_t a4, int8_t a5, int8_t a6, int8_t a7) {
      Init(a0, a1, a2, a3, a4, a5, a6, a7);
    }
    // Flag of corner i = argument i, stored at bFill[z][y][x] of that corner.
    constexpr void Init(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
      const int a[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
      inCount = 0;
      for (int c = 0; c < 8; ++c) {
        bFill[(c >> 2) & 1][(c >> 1) & 1][c & 1] = static_cast<int8_t>(a[c]);
        inCount += a[c];
      }
    }
    // Flag of a corner given by 0/1 components.
    constexpr int8_t At(const MB3DCubeVector& point) const { return bFill[point.z()][point.y()][point.x()]; }
  };

  // A triangle list written in cube edge numbers, at most five triangles.
  struct MB3DIndexList {
    std::array<int32_t, 15> data{};
    int32_t count = 0;

    constexpr MB3DIndexList() = default;
    template <class... T>
    constexpr explicit MB3DIndexList(T... v) : data{static_cast<int32_t>(v)...}, count(sizeof...(T)) {}
    constexpr int32_t size() const { return count; }
    constexpr int32_t operator[](int i) const { return data[i]; }
    constexpr const int32_t* begin() const { return data.data(); }
    constexpr const int32_t* end() const { return data.data() + count; }
  };

  struct MB3DCubePrimitivePattern {
    MB3DCubeInOut InOut;
    MB3DIndexList IndexBuf;
    // Used instead of IndexBuf when a case is matched with inside and outside swapped.
    std::optional<MB3DIndexList> IndexBufAlter;

    constexpr int32_t IndexCount() const { return IndexBuf.size(); }
    constexpr int32_t IndexCountAlter() const { return IndexBufAlter ? IndexBufAlter->size() : 0; }
  };

  // The rotation (and in/out swap) that turns a case into one of the primitives.
  struct MB3DPatternMatchingInfo {
    int32_t PrimaryPatternIndex = 0;
    bool bFlipInOut = false;
    MB3DCubeVector Origin;
    std::array<MB3DCubeVector, 3> Axis{};

    void Match(const MB3DCubeInOut& src);
    const MB3DIndexList& GetTargetPrimitiveIndexBuffer() const;
    MB3DCubeVector SampleVertex(const MB3DCubeVector& primaryPos) const;
    void SampleSegment(int primarySegmentID, int8_t& out_axis, int8_t& out_a_1, int8_t& out_a_2) const;
  };

  // One entry of the case table.
  struct MB3DCubePattern {
    int32_t PatternIdx = 0;  // the case number as a signed 8-bit value
    MB3DPatternMatchingInfo MatchingInfo;
    std::array<int32_t, 15> IndexBuf{};  // the case's triangles in its own edge numbers

    void Init(int8_t patternIdx);
  };

  // One ball handed to the build; its position in the ball array is its bone index.
  struct MetaballPointInfo {
    Vec3 center{0.f};
    float radius = 0.f;
    float density = 0.f;
    Vec3 baseColor{0.f};
  };

  // The box around a set of balls while it grows, by its corners. It starts as the zero box at
  // the origin, so the origin is always inside it.
  struct BallBox {
    Vec3 lo{0.f}, hi{0.f};
    // Per axis x, y, z: lowers the minimum to centre - radius and raises the maximum to
    // centre + radius where the cell's ball reaches beyond them.
    void Add(const MetaballCell& cell);
    engine::Bounds ToBounds() const { return engine::Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  };
  // The ball record of a cell: its model position, radius, density and colour.
  static MetaballPointInfo BallOf(const MetaballCell& cell);

  static constexpr int32_t MB3D_PATTERN_COUNT = 15;
  static const std::array<MB3DCubePrimitivePattern, MB3D_PATTERN_COUNT> __primitivePatterns;
  static std::array<MB3DCubePattern, 256> __cubePatterns;
  static bool __bCubePatternsInitialized;
  static void __InitCubePatterns();

  static constexpr int32_t _maxGridCellCount = 1000000;
  static constexpr int32_t _maxVertexCount = 300000;
  static int32_t MaxGridCellCount() { return _maxGridCellCount; }
  static int32_t MaxVertexCount() { return _maxVertexCount; }

  // The single builder, made on first use.
  static MetaballBuilder& Instance();

  MetaballBuilder();
  ~MetaballBuilder();
  MetaballBuilder(const MetaballBuilder&) = delete;
  MetaballBuilder& operator=(const MetaballBuilder&) = delete;

  // Power of one ball at `relativePos` from its centre: (1 - d)^2 * density with d = |relativePos| / radius,
  // 0 at and beyond the radius.
  static float CalcPower(const Vec3& relativePos, float radius, float density);

  // The settings of a mesh build from cells, each with the default a seed starts from: iso level
  // 0.15, cells of 0.2, uv along X and Y with no offset, no fixed bounds, no colours. A caller
  // sets only what it changes and hands the whole to the short forms of the entry points.
  struct MeshDefinition {
    float powerThreshold = 0.15f;
    float gridCellSize = 0.2f;
    Vec3 uDir{1.f, 0.f, 0.f};
    Vec3 vDir{0.f, 1.f, 0.f};
    Vec3 uvOffset{0.f};
    bool bReverse = false;
    std::optional<engine::Bounds> fixedBounds;
    bool bAutoGridSize = false;
    float autoGridQuarity = 0.2f;
    bool withColor = false;
  };

  // Mesh from cells; returns an error text when the grid would be too large (out_mesh then holds an
  // empty mesh), nothing on success.
  std::optional<std::string> CreateMesh(MetaballCellClusterInterface& rootCell, float powerThreshold,
                                        float gridCellSize, Vec3 uDir, Vec3 vDir, Vec3 uvOffset,
                                        std::shared_ptr<engine::Mesh>& out_mesh, bool bReverse = false,
                                        const std::optional<engine::Bounds>& fixedBounds = std::nullopt,
                                        bool bAutoGridSize = false, float autoGridQuarity = 0.2f,
                                        bool withColor = false);
  // The same with the settings in one definition.
  std::optional<std::string> CreateMesh(MetaballCellClusterInterface& rootCell, const MeshDefinition& definition,
                                        std::shared_ptr<engine::Mesh>& out_mesh);
  // Flattens the cells into ball records (visiting order) and the box around them, which always
  // includes the model-space origin.
  void AnalyzeCellCluster(MetaballCellClusterInterface& cellCluster, engine::Bounds& bounds,
                          std::vector<MetaballPointInfo>& ballPoints);
  // What CreateMesh does once the cells are flattened, for any caller that flattened them itself
  // (the skinned entry point of the scene side): `fixedBounds` replaces `ballBox` when given, the
  // cell size is chosen, a grid over the limit is refused with the message (out_mesh is left as it
  // is), otherwise the grid build fills out_mesh. `withSkin` gives each vertex its bone weights,
  // ball i standing for bone i.
  std::optional<std::string> CreateMeshFromBalls(const std::vector<MetaballPointInfo>& balls,
                                                 const engine::Bounds& ballBox, float powerThreshold,
                                                 float gridCellSize, Vec3 uDir, Vec3 vDir, Vec3 uvOffset,
                                                 engine::Mesh& out_mesh, bool bReverse,
                                                 const std::optional<engine::Bounds>& fixedBounds, bool bAutoGridSize,
                                                 float autoGridQuarity, bool withSkin, bool withColor);

  // Mesh from a grid whose power values the caller holds (x fastest). Raises inside values closer
  // than 0.001 to the threshold in the caller's powerMap, in place.
  std::shared_ptr<engine::Mesh> CreateImplicitSurfaceMesh(int32_t countX, int32_t countY, int32_t countZ,
                                                          const std::vector<Vec3>& positionMap,
                                                          std::vector<float>& powerMap, bool bReverse, float threshold,
                                                          Vec3 uDir, Vec3 vDir, Vec3 uvOffset);

  // Bytes of working memory the builder keeps between builds (small after any build: a build
  // that needed far more than usual gives its memory back when it ends).
  size_t WorkspaceBytes() const;

 private:
  friend struct ::MetaballBuilderTestAccess;
  struct Workspace;

  // Samples the balls' summed power on the grid covering the box (center +- extent) and fills `mesh`
  // with the iso-surface at powerThreshold.
  void BuildMetaballMesh(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cellSize,
                         const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse, Vec3 uDir,
                         Vec3 vDir, Vec3 uvOffset, bool withSkin, bool withColor);

  // Grid of the last build (kept until the next build replaces it).
  int32_t halfResolutionX = 0, halfResolutionY = 0, halfResolutionZ = 0;
  int32_t resolutionX = 0, resolutionY = 0, resolutionZ = 0;
  int32_t gridResolutionX = 0, gridResolutionY = 0, gridResolutionZ = 0;
  Vec3 actualExtent{0.f};
  Vec3 gridOrigin{0.f};
  float threshold = 0.f;
  // Maps and lists reused from one build to the next.
  std::unique_ptr<Workspace> work_;
};

using MetaballPointInfo = MetaballBuilder::MetaballPointInfo;

}  // namespace jelly

#ifdef JELLY_METABALL_GLOBAL_NAMES
using jelly::MetaballBuilder;
using jelly::MetaballPointInfo;
#endif
