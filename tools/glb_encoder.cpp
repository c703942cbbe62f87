/*
 * Turns a mesh into the bytes of one binary glTF file. Vertex data is mirrored in x, then each
 * attribute and the index list are appended to a single shared buffer and tied together through a
 * primitive, mesh, node and scene. These refer to one another by index, and the literal zeros hold
 * because each list has just received its first entry.
 */
#include "tools/glb_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <tiny_gltf.h>

namespace {

// Appends the values to the one buffer as a buffer view of its own, and an accessor over it;
// returns the accessor's index.
template <class T>
int AddAccessor(tinygltf::Model& model, const std::vector<T>& values, int components, int componentType, int type,
                int target) {
  // The caller must have created buffer 0 already. Floats and 32-bit indices are both four bytes
  // wide, so each offset stays a multiple of four, the alignment glTF requires for them.
  tinygltf::Buffer& buffer = model.buffers[0];
  const size_t offset = buffer.data.size();
  const size_t bytes = values.size() * sizeof(T);
  buffer.data.resize(offset + bytes);
  std::memcpy(buffer.data.data() + offset, values.data(), bytes);

  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = offset;
  view.byteLength = bytes;
  view.target = target;
  model.bufferViews.push_back(view);

  tinygltf::Accessor accessor;
  accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
  accessor.componentType = componentType;
  // Counts elements, not scalars: 12 floats with 3 components make 4 positions.
  accessor.count = values.size() / static_cast<size_t>(components);
  accessor.type = type;
  model.accessors.push_back(accessor);
  return static_cast<int>(model.accessors.size()) - 1;
}

int AddFloats(tinygltf::Model& model, const std::vector<float>& values, int components, int type) {
  return AddAccessor(model, values, components, TINYGLTF_COMPONENT_TYPE_FLOAT, type, TINYGLTF_TARGET_ARRAY_BUFFER);
}

}  // namespace

std::string EncodeGlb(const engine::Mesh& mesh, bool withColor) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "jelly-mesh";
  model.scenes.emplace_back();
  model.defaultScene = 0;
  const size_t n = mesh.VertexCount();
  const size_t faces = mesh.TriangleCount();
  // glTF does not allow empty buffers or accessors, so a mesh without vertices or triangles
  // becomes a file with one empty scene.
  if (n > 0 && faces > 0) {
    model.buffers.emplace_back();
    std::vector<float> positions, normals, uvs, colors;
    positions.reserve(3 * n);
    // lowest() is the most negative double, whereas min() would be the smallest positive one and
    // give a wrong upper bound for negative coordinates.
    std::vector<double> lo(3, std::numeric_limits<double>::max()), hi(3, std::numeric_limits<double>::lowest());
    for (size_t i = 0; i < n; ++i) {
      const engine::Vec3& p = mesh.vertices[i];
      // Negating x switches handedness. The normals below need the same change, and the bounds are
      // taken from these mirrored values because they must match what is stored.
      const float xyz[3] = {-p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) {
        positions.push_back(xyz[k]);
        lo[k] = std::min(lo[k], static_cast<double>(xyz[k]));
        hi[k] = std::max(hi[k], static_cast<double>(xyz[k]));
      }
      // Short or missing arrays are padded, since glTF requires all attributes of a primitive to
      // have the same count.
      const engine::Vec3 nrm = i < mesh.normals.size() ? mesh.normals[i] : engine::Vec3{0.f};
      normals.insert(normals.end(), {-nrm.x, nrm.y, nrm.z});
      const engine::Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : engine::Vec2{0.f};
      // glTF puts v = 0 at the top of the image, so 0.25 becomes 0.75; a missing uv is written as
      // (0, 1).
      uvs.insert(uvs.end(), {uv.x, 1.f - uv.y});
      if (withColor) {
        const engine::Color c = i < mesh.colors.size() ? mesh.colors[i] : engine::Color{};
        colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
      }
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.attributes["POSITION"] = AddFloats(model, positions, 3, TINYGLTF_TYPE_VEC3);
    // The bounds, which glTF requires for POSITION, must be set before the next AddFloats call
    // makes another accessor the last one.
    model.accessors.back().minValues = lo;
    model.accessors.back().maxValues = hi;
    primitive.attributes["NORMAL"] = AddFloats(model, normals, 3, TINYGLTF_TYPE_VEC3);
    primitive.attributes["TEXCOORD_0"] = AddFloats(model, uvs, 2, TINYGLTF_TYPE_VEC2);
    if (withColor) primitive.attributes["COLOR_0"] = AddFloats(model, colors, 4, TINYGLTF_TYPE_VEC4);

    // Indices, each triangle reversed (see the header).
    std::vector<uint32_t> indices;
    indices.reserve(3 * faces);
    // Mirroring alone would turn the faces inside out; writing triangle (0, 1, 2) as (0, 2, 1)
    // restores their front side.
    for (size_t t = 0; t < faces; ++t)
      indices.insert(indices.end(), {mesh.triangles[3 * t], mesh.triangles[3 * t + 2], mesh.triangles[3 * t + 1]});
    primitive.indices = AddAccessor(model, indices, 1, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                    TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);

    // A plain, slightly rough surface; vertex colours tint it.
    tinygltf::Material material;
    material.name = "metaball surface";
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.5;
    model.materials.push_back(material);
    primitive.material = 0;

    tinygltf::Mesh gltfMesh;
    gltfMesh.name = "metaball surface";
    gltfMesh.primitives.push_back(primitive);
    model.meshes.push_back(gltfMesh);
    tinygltf::Node node;
    node.mesh = 0;
    node.name = "metaball surface";
    model.nodes.push_back(node);
    model.scenes[0].nodes.push_back(0);
  }

  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  // The stream receives raw bytes that may include zeros, so the returned string must be written
  // out by its size, not as a C string.
  if (!writer.WriteGltfSceneToStream(&model, out, /*prettyPrint=*/false, /*writeBinary=*/true))
    throw std::runtime_error("the glTF writer failed");
  return out.str();
}
