/*
 * Runs the vertices in order, then the triangle indices, through one running hash state, so
 * changing the order of loops or fields changes every fingerprint.
 */
#include "tools/mesh_fingerprint.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Fnv1a {
  uint64_t h = 14695981039346656037ull;
  void Byte(uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  }
  void Word(uint32_t w) {
    // Shifting takes the low byte first whatever the host's byte order.
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(w >> (8 * i)));
  }
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Word(bits);
  }
};

// The colour byte jelly-mesh writes.
uint8_t ColorByte(float c) {
  // The negated test also sends NaN to 0; 0.5 gives 127.5, which rounds to 128.
  if (!(c > 0.f)) return 0;
  if (c >= 1.f) return 255;
  return static_cast<uint8_t>(std::lround(c * 255.f));
}

}  // namespace

std::string MeshFingerprint(const engine::Mesh& mesh, bool withColor) {
  Fnv1a f;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const engine::Vec3& p = mesh.vertices[i];
    // Missing normals hash like zero normals, matching what EncodePly writes.
    const engine::Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : engine::Vec3{0.f};
    const engine::Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : engine::Vec2{0.f};
    for (float v : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) f.Float(v);
    if (withColor) {
      const engine::Color c = i < mesh.colors.size() ? mesh.colors[i] : engine::Color{};
      for (float v : {c.r, c.g, c.b, c.a}) f.Byte(ColorByte(v));
    }
  }
  for (uint32_t t : mesh.triangles) f.Word(t);
  // Sixteen zero-padded digits plus the terminating null.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(f.h));
  return out;
}
