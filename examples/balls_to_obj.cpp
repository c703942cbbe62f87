// Builds a metaball mesh from a list of balls and writes it as a Wavefront OBJ file (positions,
// uvs and normals).
//   balls_to_obj OUT.obj                        three coloured balls in a row
//   balls_to_obj OUT.obj "(0, 0, 0);(1, 0, 0)"  one ball of radius 1 per position
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <metaball/core/metaball_builder.h>
#include <metaball/core/metaball_cell.h>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: balls_to_obj OUT.obj [POSITIONS]\n";
    return 2;
  }
  jelly::MetaballCellCluster balls;
  balls.SetBaseRadius(1.f);
  if (argc == 3) {
    try {
      balls.ReadPositionsString(argv[2]);
    } catch (const jelly::Error& e) {
      std::cerr << "balls_to_obj: " << e.what() << "\n";
      return 2;
    }
    for (int i = 0; i < balls.CellCount(); ++i) balls.GetCell(i)->radius = 1.f;
  } else {
    // Position, a minimum distance to the other balls (0: none), radius and colour.
    balls.AddCell({-1.f, 0.f, 0.f}, 0.f, 1.0f, jelly::Color{1.f, 0.3f, 0.3f, 1.f});
    balls.AddCell({0.f, 0.2f, 0.f}, 0.f, 1.2f, jelly::Color{0.3f, 1.f, 0.3f, 1.f});
    balls.AddCell({1.1f, 0.f, 0.f}, 0.f, 0.8f, jelly::Color{0.3f, 0.3f, 1.f, 1.f});
  }

  // Threshold 0.15: a lone ball of radius r has a surface of radius about 0.61 r. Cells of 0.05.
  std::shared_ptr<jelly::Mesh> mesh;
  const auto refusal = jelly::MetaballBuilder::Instance().CreateMesh(
      balls, 0.15f, 0.05f, jelly::Vec3{1.f, 0.f, 0.f}, jelly::Vec3{0.f, 1.f, 0.f}, jelly::Vec3{0.f}, mesh,
      /*bReverse=*/false, std::nullopt, /*bAutoGridSize=*/false, 0.2f, /*withColor=*/true);
  if (refusal) {
    std::cerr << "balls_to_obj: " << *refusal << "\n";
    return 1;
  }

  std::ofstream out(argv[1]);
  out << "# " << mesh->VertexCount() << " vertices, " << mesh->TriangleCount() << " triangles\n";
  for (const jelly::Vec3& v : mesh->vertices) out << "v " << v.x << ' ' << v.y << ' ' << v.z << '\n';
  for (const jelly::Vec2& t : mesh->uv) out << "vt " << t.x << ' ' << t.y << '\n';
  for (const jelly::Vec3& n : mesh->normals) out << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
  // Each triangle's cross product (b - a) x (c - a) points out of the surface, which is what OBJ
  // readers take as the front. OBJ indices start at 1.
  for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
    out << 'f';
    for (size_t k : {i, i + 1, i + 2}) {
      const uint32_t v = mesh->triangles[k] + 1;
      out << ' ' << v << '/' << v << '/' << v;
    }
    out << '\n';
  }
  out.close();
  if (!out) {
    std::cerr << "balls_to_obj: cannot write " << argv[1] << "\n";
    return 2;
  }
  std::printf("%zu vertices, %zu triangles written to %s\n", mesh->VertexCount(), mesh->TriangleCount(), argv[1]);
  return 0;
}
