// Sculpting strokes with arbitrary brush parameters (placement, rotation, scale, size, fade,
// power, shape) on a small surface, the way a demo controller fires them. Whatever the input,
// every power stays a number in 0..1 and the mesh has finite vertices and indices in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sculpt/incremental_modeling.h"

namespace {

// Reads the input front to back; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The raw bits of a float (NaN, infinities and huge values included) when the flag byte is
  // odd, else a value in -4..4, the range a scene uses.
  float Float() {
    const uint8_t flag = Byte();
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits = (bits << 8) | Byte();
    if (flag & 1) {
      float f = 0.f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    return static_cast<float>(bits % 8001u) / 1000.f - 4.f;
  }
  engine::Vec3 Vec() {
    const float x = Float(), y = Float();
    return {x, y, Float()};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::SetTerminalLogLevel("off");
    return true;
  }();
  (void)quiet;
  Input in(data, size);
  engine::Scene scene;
  engine::GameObject* object = scene.CreateObject("surface");
  auto* filter = object->AddComponent<engine::MeshFilter>();
  auto* surface = object->AddComponent<IncrementalModeling>();
  surface->fixedBounds = {engine::Vec3(0.f), engine::Vec3(1.f)};
  surface->gridSize = 0.25f;
  surface->CreateMesh();
  engine::Transform& brush = scene.CreateObject("brush")->transform();
  for (int stroke = 0; stroke < 4 && !in.Empty(); ++stroke) {
    const uint8_t kind = in.Byte();
    brush.SetPosition(in.Vec());
    brush.SetRotation(engine::Quat(in.Vec()));  // Euler angles in radians
    brush.SetLocalScale(in.Vec());
    const float power = (kind & 2) ? -1.f : in.Float();
    const float fade = in.Float();
    if (kind & 1)
      surface->AddBox(brush, in.Vec(), power, fade);
    else
      surface->AddSphere(brush, in.Float(), power, fade);
  }
  if (in.Byte() & 1) surface->Rebuild();

  for (float p : surface->_powerMap) Check(p >= 0.f && p <= 1.f);  // false for NaN
  const auto mesh = filter->mesh;
  Check(mesh != nullptr);
  for (const engine::Vec3& v : mesh->vertices) Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  for (uint32_t i : mesh->triangles) Check(i < mesh->VertexCount());
  return 0;
}
