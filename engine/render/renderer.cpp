#include "engine/render/renderer.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include <stb/stb_image_write.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/gl_shader.h"
#include "engine/render/gl_state.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_components.h"
#include "engine/render/static_batches.h"

#ifndef JELLYRUN_SHADER_DIR
#define JELLYRUN_SHADER_DIR "assets/shaders"
#endif

namespace engine {

namespace {

constexpr float kNoFog = -1.0e9f;
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, colour 4, uv 2
constexpr GLuint kFrameBlockBinding = 0;

// Material property names, made once rather than at every lookup.
const std::string kFogColorName = "_FogColor", kFogMinName = "_FogMinHeight", kFogMaxName = "_FogMaxHeight",
                  kRimColorName = "_RimColor", kRimPowerName = "_RimPower", kGlossinessName = "_Glossiness";

struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  const void* holder = nullptr;  // the mesh holder that last drew it (null: the renderer's own)
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  size_t vboBytes = 0, iboBytes = 0;  // storage allocated in each buffer
  GLsizei indexCount = 0;
  GLenum mode = GL_TRIANGLES;
  uint64_t spareSince = 0;  // the frame it became a spare (0: in use)
  // For instanced draws (made at the first): a vertex array with the per-instance attributes
  // too, and the buffer of the instances.
  GLuint instanceVao = 0, instanceVbo = 0;
  size_t instanceBytes = 0;
};

// What an instance of an instanced draw brings (mesh.vert's INSTANCED attributes).
struct Instance {
  Mat4 model;
  glm::mat3 normalMatrix;
  Vec4 tint;
};
constexpr GLuint kInstanceModelAt = 4, kInstanceNormalAt = 8, kInstanceTintAt = 11;

glm::mat3 NormalMatrix(const Mat4& model) { return glm::transpose(glm::inverse(glm::mat3(model))); }
// A mirrored placement turns the triangles' winding around.
bool Mirrored(const Mat4& model) { return glm::determinant(glm::mat3(model)) < 0.f; }

// The vertex attributes of a mesh buffer (position, normal, colour, uv) for the bound vertex array.
void PointMeshAttributes() {
  const GLsizei stride = kFloatsPerVertex * sizeof(float);
  const GLint sizes[] = {3, 3, 4, 2};
  size_t offset = 0;
  for (GLuint at = 0; at < 4; ++at) {
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, sizes[at], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<size_t>(sizes[at]);
  }
}

// The per-instance attributes from the bound array buffer of Instance records.
void PointInstanceAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  auto point = [stride](GLuint at, GLint size, size_t offset) {
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    glVertexAttribDivisor(at, 1);
  };
  for (GLuint c = 0; c < 4; ++c) point(kInstanceModelAt + c, 4, offsetof(Instance, model) + c * sizeof(Vec4));
  for (GLuint c = 0; c < 3; ++c)
    point(kInstanceNormalAt + c, 3, offsetof(Instance, normalMatrix) + c * sizeof(glm::vec3));
  point(kInstanceTintAt, 4, offsetof(Instance, tint));
}

GLenum DrawMode(MeshTopology t) {
  switch (t) {
    case MeshTopology::Lines: return GL_LINES;
    case MeshTopology::Points: return GL_POINTS;
    default: return GL_TRIANGLES;
  }
}

size_t IndicesPerPrimitive(MeshTopology t) {
  switch (t) {
    case MeshTopology::Lines: return 2;
    case MeshTopology::Points: return 1;
    default: return 3;
  }
}

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
};

// One uniform of a program and the value it holds: an upload of the same value again is skipped
// (a program keeps its uniforms from draw to draw and frame to frame).
struct UniformSlot {
  GLint location = -1;
  std::array<float, 16> value{};
  bool known = false;
  // True when `v` (n floats) differs from the held value, which then becomes `v`.
  bool Changes(const float* v, int n) {
    if (location < 0) return false;
    if (known && std::equal(v, v + n, value.begin())) return false;
    std::copy(v, v + n, value.begin());
    known = true;
    return true;
  }
  void Put1(float v) {
    if (Changes(&v, 1)) glUniform1f(location, v);
  }
  void Put2(const Vec2& v) {
    if (Changes(&v[0], 2)) glUniform2fv(location, 1, &v[0]);
  }
  void Put4(const Vec4& v) {
    if (Changes(&v[0], 4)) glUniform4fv(location, 1, &v[0]);
  }
  void PutMat3(const glm::mat3& m) {
    if (Changes(&m[0][0], 9)) glUniformMatrix3fv(location, 1, GL_FALSE, &m[0][0]);
  }
  void PutMat4(const Mat4& m) {
    if (Changes(&m[0][0], 16)) glUniformMatrix4fv(location, 1, GL_FALSE, &m[0][0]);
  }
};

// The uniforms of the mesh shaders that change per object; the per-frame ones (camera, light)
// come from the "Frame" uniform block, set once per frame.
struct MeshUniforms {
  UniformSlot model, normalMatrix, color, fogColor, fogMin, fogMax, fogBandInUv, rimColor, rimPower, glossiness;
};

struct Program {
  GLuint id = 0;
  MeshUniforms mesh;
  std::map<std::string, UniformSlot> named;  // the fullscreen passes' uniforms, by name
  UniformSlot& Named(const char* name) {
    auto it = named.find(name);
    if (it != named.end()) return it->second;
    UniformSlot slot;
    slot.location = glGetUniformLocation(id, name);
    return named.emplace(name, slot).first->second;
  }
  void FindMeshUniforms() {
    auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
    mesh.model.location = at("uModel");
    mesh.normalMatrix.location = at("uNormalMatrix");
    mesh.color.location = at("_Color");
    mesh.fogColor.location = at("uFogColor");
    mesh.fogMin.location = at("_FogMinHeight");
    mesh.fogMax.location = at("_FogMaxHeight");
    mesh.fogBandInUv.location = at("uFogBandInUv");
    mesh.rimColor.location = at("_RimColor");
    mesh.rimPower.location = at("_RimPower");
    mesh.glossiness.location = at("_Glossiness");
    const GLuint block = glGetUniformBlockIndex(id, "Frame");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, kFrameBlockBinding);
  }
};

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// A look's uniforms, with `color` as the main colour.
void PutLook(MeshUniforms& u, const SurfaceLook& look, const Vec4& color) {
  u.color.Put4(color);
  u.fogColor.Put4(look.fogColor);
  u.fogMin.Put1(look.fogMin);
  u.fogMax.Put1(look.fogMax);
  u.fogBandInUv.Put1(look.fogBandInUv ? 1.f : 0.f);
  u.rimColor.Put4(look.rimColor);
  u.rimPower.Put1(look.rimPower);
  u.glossiness.Put1(look.glossiness);
}

// What the material of an object gives its shader.
SurfaceLook LookOf(const Material& mat, const Color& fogFallback) {
  SurfaceLook look;
  look.shader = &mat.shader;
  look.color = ToVec4(mat.MainColor());
  look.fogColor = ToVec4(mat.GetColor(kFogColorName, fogFallback));
  look.fogMin = mat.GetFloat(kFogMinName, kNoFog);
  look.fogMax = mat.GetFloat(kFogMaxName, kNoFog);
  look.rimColor = ToVec4(mat.GetColor(kRimColorName, Color{1.f, 1.f, 1.f, 0.7f}));
  look.rimPower = mat.GetFloat(kRimPowerName, 2.5f);
  look.glossiness = mat.GetFloat(kGlossinessName, 48.f);
  return look;
}

// The looks of the materials drawn lately, so that a material that stays the same is not read
// property by property (by name) every frame. An entry holds while the material at that address
// has the same properties version, main colour and shader, and the fog fallback is the same.
class LookCache {
 public:
  SurfaceLook Of(const Material& mat, const Color& fogFallback) {
    Entry& e = entries_[&mat];
    e.frame = frame_;
    if (!e.filled || e.version != mat.PropertiesVersion() || !(e.color == mat.color) ||
        !(e.fogFallback == fogFallback) || e.shader != mat.shader) {
      e.look = LookOf(mat, fogFallback);
      e.version = mat.PropertiesVersion();
      e.color = mat.color;
      e.fogFallback = fogFallback;
      e.shader = mat.shader;
      e.filled = true;
    }
    SurfaceLook look = e.look;
    look.shader = &mat.shader;
    return look;
  }
  // Once per frame: entries not used for a while go.
  void EndFrame() {
    if (++frame_ % 300 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();)
      it = frame_ - it->second.frame > 300 ? entries_.erase(it) : std::next(it);
  }

 private:
  struct Entry {
    SurfaceLook look;
    uint64_t version = 0;
    Color color, fogFallback;
    std::string shader;
    uint64_t frame = 0;
    bool filled = false;
  };
  std::unordered_map<const Material*, Entry> entries_;
  uint64_t frame_ = 0;
};

// The "Frame" uniform block (std140): what every mesh shader shares in a frame.
struct FrameBlock {
  Mat4 viewProjection;
  Vec4 cameraPos, lightDir, lightColor, ambient;
};

}  // namespace

struct Renderer::Impl {
  Options options;
  bool gles = false;
  bool released = false;
  std::map<const Mesh*, GpuMesh> meshes;
  // GL objects of meshes that went since the last frame, kept through the frame's draws so that
  // a holder whose mesh was replaced (the blob, every frame) uploads the new one into them.
  std::vector<GpuMesh> spare;
  std::vector<float> vertexScratch;
  std::vector<uint32_t> indexScratch;
  size_t liveBuffers = 0;
  size_t glObjectsMade = 0;  // every GL object this renderer has created
  std::map<std::string, Program> programs;
  std::map<std::string, bool> missingReported;
  Program sky, blit;
  GLuint emptyVao = 0;
  GLuint frameBlock = 0;  // the uniform buffer of FrameBlock
  GlState gl;
  Target scene3d, window;
  // The frame's draw lists, kept so that their storage is reused from frame to frame.
  std::vector<DrawItem> opaqueDraws, transparentDraws, mergedDraws;
  StaticBatches batches;
  LookCache looks;
  SceneComponents<MeshRenderer> meshRenderers{true};
  SceneComponents<ParticleSystem> particleSystems;
  int windowWidth = 0, windowHeight = 0;
  std::vector<OverlayPass> overlays;

  // The shader's source, with `defines` (lines of #define) after its #version line.
  std::string ReadShader(const std::string& file, const std::string& defines = {}) {
    const std::string dir = options.shaderDir.empty() ? std::string(JELLYRUN_SHADER_DIR) : options.shaderDir;
    std::ifstream in(dir + "/" + file);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The files are written for "#version 330 core"; ES contexts get the ES header instead.
    if (gles && text.rfind("#version", 0) == 0) {
      const size_t eol = text.find('\n');
      text = "#version 300 es" + (eol == std::string::npos ? std::string() : text.substr(eol));
    }
    if (!defines.empty() && text.rfind("#version", 0) == 0) {
      const size_t eol = text.find('\n');
      if (eol != std::string::npos) text.insert(eol + 1, defines);
    }
    return text;
  }

  GLuint Compile(GLenum stage, const std::string& file, std::string* error, const std::string& defines = {}) {
    const std::string src = ReadShader(file, defines);
    if (src.empty()) {
      *error = "cannot read shader file " + file;
      return 0;
    }
    ++glObjectsMade;
    const GLuint s = CompileShaderStage(stage, src, error);
    if (!s) *error = file + ": " + *error;
    return s;
  }

  bool Link(Program& prog, const std::string& vert, const std::string& frag, const std::string& vertDefines = {}) {
    std::string error;
    GLuint vs = Compile(GL_VERTEX_SHADER, vert, &error, vertDefines);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, frag, &error) : 0;
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      LogError("Renderer: {}", error);
      return false;
    }
    ++glObjectsMade;
    const GLuint id = LinkShaderProgram(vs, fs, &error);
    if (!id) {
      LogError("Renderer: linking {} + {}: {}", vert, frag, error);
      return false;
    }
    prog.id = id;
    return true;
  }

  // The program of a material's shader; an unknown or broken shader draws with "lit"
  // (reported once) so a bad name never hides the object.
  Program* MeshProgram(const std::string& shader) {
    auto it = programs.find(shader);
    if (it != programs.end()) return it->second.id ? &it->second : (shader == "lit" ? nullptr : MeshProgram("lit"));
    Program& p = programs[shader];
    if (!Link(p, "mesh.vert", shader + ".frag")) {
      if (!missingReported[shader]) LogError("Renderer: shader \"{}\" is not available; drawing with \"lit\"", shader);
      missingReported[shader] = true;
      return shader == "lit" ? nullptr : MeshProgram("lit");
    }
    p.FindMeshUniforms();
    if (p.mesh.fogBandInUv.location >= 0) batches.fogBandInUvShaders.push_back(shader);
    return &p;
  }

  // The instanced form of a mesh shader's program, or null when it cannot be built (its draws
  // then go one by one).
  std::map<std::string, Program> instancedPrograms;
  Program* InstancedProgram(const std::string& shader) {
    auto it = instancedPrograms.find(shader);
    if (it != instancedPrograms.end()) return it->second.id ? &it->second : nullptr;
    Program& p = instancedPrograms[shader];
    if (!Link(p, "mesh.vert", shader + ".frag", "#define INSTANCED\n")) return nullptr;
    p.FindMeshUniforms();
    return &p;
  }

  void EnsureTarget(Target& t, int w, int h, bool withDepth) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (t.fbo && t.width == w && t.height == h) return;
    FreeTarget(t);
    t.width = w;
    t.height = h;
    glGenFramebuffers(1, &t.fbo);
    ++glObjectsMade;
    gl.BindFramebuffer(t.fbo);
    glGenTextures(1, &t.color);
    ++glObjectsMade;
    gl.BindTexture2D(t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (withDepth) {
      glGenRenderbuffers(1, &t.depth);
      ++glObjectsMade;
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
      LogError("Renderer: offscreen target {}x{} incomplete (0x{:x})", w, h, status);
  }

  void FreeTarget(Target& t) {
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    gl.Forget();  // the deleted objects may have been bound
    t = {};
  }

  void FreeMesh(GpuMesh& g) {
    if (g.vao) {
      glDeleteVertexArrays(1, &g.vao);
      gl.ForgetVertexArray(g.vao);
    }
    if (g.vbo) {
      glDeleteBuffers(1, &g.vbo);
      --liveBuffers;
    }
    if (g.ibo) {
      glDeleteBuffers(1, &g.ibo);
      --liveBuffers;
    }
    if (g.instanceVao) {
      glDeleteVertexArrays(1, &g.instanceVao);
      gl.ForgetVertexArray(g.instanceVao);
    }
    if (g.instanceVbo) {
      glDeleteBuffers(1, &g.instanceVbo);
      --liveBuffers;
    }
    g = {};
  }

  // Before a frame's draws: meshes whose last owner is gone become spares.
  void CollectMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired()) {
        spare.push_back(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  // After a frame's draws: a few spares no new mesh took are kept for a second (a mesh drawn
  // merged in one frame and alone in the next would otherwise make and free GL objects again and
  // again); older ones, and any past that few, are freed.
  static constexpr size_t kKeptSpares = 16;
  static constexpr uint64_t kSpareFrames = 60;
  uint64_t frame = 0;
  void FreeSpares() {
    ++frame;
    for (GpuMesh& g : spare)
      if (g.spareSince == 0) g.spareSince = frame;
    auto old = [this](const GpuMesh& g) { return frame - g.spareSince >= kSpareFrames; };
    for (GpuMesh& g : spare)
      if (old(g)) FreeMesh(g);
    spare.erase(std::remove_if(spare.begin(), spare.end(), [](const GpuMesh& g) { return g.vao == 0; }), spare.end());
    while (spare.size() > kKeptSpares) {
      FreeMesh(spare.front());
      spare.erase(spare.begin());
    }
  }

  // GL objects for a mesh drawn for the first time: the spare its holder left, else any spare,
  // else new ones.
  GpuMesh TakeSpareOrMake(const void* holder) {
    auto mine = std::find_if(spare.begin(), spare.end(), [holder](const GpuMesh& g) { return g.holder == holder; });
    if (mine == spare.end() && !spare.empty()) mine = spare.end() - 1;
    if (mine != spare.end()) {
      GpuMesh g = *mine;
      g.spareSince = 0;
      spare.erase(mine);
      return g;
    }
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glObjectsMade += 3;
    liveBuffers += 2;
    gl.BindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    PointMeshAttributes();
    return g;
  }

  // The vertex array of a mesh's instanced draws, made at the first.
  GLuint InstanceVao(GpuMesh& g) {
    if (g.instanceVao) return g.instanceVao;
    glGenVertexArrays(1, &g.instanceVao);
    glGenBuffers(1, &g.instanceVbo);
    glObjectsMade += 2;
    liveBuffers += 1;
    gl.BindVertexArray(g.instanceVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    PointMeshAttributes();
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    PointInstanceAttributes();
    return g.instanceVao;
  }

  // Writes `bytes` into the buffer bound at `target`, growing its storage by half again when it
  // is too small, so a mesh that grows a little every frame does not reallocate every frame.
  static void Fill(GLenum target, size_t& capacity, const void* data, size_t bytes) {
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity + capacity / 2);
      glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  // The mesh's indices that can be drawn. Indices past the vertex list would read outside the
  // buffer: such primitives are dropped, as is a last primitive with too few indices. A mesh
  // without any (the usual case) is drawn from its own list, without a copy.
  const std::vector<uint32_t>& DrawableIndices(const Mesh& m) {
    const size_t n = m.vertices.size(), per = IndicesPerPrimitive(m.topology);
    uint32_t highest = 0;
    for (uint32_t index : m.triangles) highest = std::max(highest, index);
    if (m.triangles.size() % per == 0 && (m.triangles.empty() || highest < n)) return m.triangles;
    std::vector<uint32_t>& indices = indexScratch;
    indices.clear();
    for (size_t t = 0; t + per <= m.triangles.size(); t += per) {
      bool inside = true;
      for (size_t k = 0; k < per; ++k) inside = inside && m.triangles[t + k] < n;
      if (inside) indices.insert(indices.end(), m.triangles.begin() + t, m.triangles.begin() + t + per);
    }
    return indices;
  }

  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh, const void* holder, size_t* uploads) {
    auto found = meshes.find(mesh.get());
    if (found == meshes.end()) {
      found = meshes.emplace(mesh.get(), TakeSpareOrMake(holder)).first;
      found->second.owner = mesh;
      found->second.version = 0;
    } else if (found->second.owner.lock() != mesh) {
      // The same address came back for a new mesh before the old one was collected.
      found->second.owner = mesh;
      found->second.version = 0;
    }
    GpuMesh& g = found->second;
    g.holder = holder;
    if (g.version == mesh->Version()) return &g;
    const Mesh& m = *mesh;
    const size_t n = m.vertices.size();
    std::vector<float>& data = vertexScratch;
    data.resize(n * kFloatsPerVertex);
    // Most meshes have every attribute for every vertex; the loop for them has no tests.
    const bool complete = m.normals.size() >= n && m.colors.size() >= n && m.uv.size() >= n;
    for (size_t i = 0; i < n; ++i) {
      float* v = &data[i * kFloatsPerVertex];
      const Vec3& p = m.vertices[i];
      const Vec3 nrm = complete || i < m.normals.size() ? m.normals[i] : Vec3(0.f, 1.f, 0.f);
      const Color c = complete || i < m.colors.size() ? m.colors[i] : Color{};
      const Vec2 uv = complete || i < m.uv.size() ? m.uv[i] : Vec2(0.f);
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
      v[3] = nrm.x, v[4] = nrm.y, v[5] = nrm.z;
      v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a;
      v[10] = uv.x, v[11] = uv.y;
    }
    const std::vector<uint32_t>& indices = DrawableIndices(m);
    gl.BindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    Fill(GL_ARRAY_BUFFER, g.vboBytes, data.data(), data.size() * sizeof(float));
    Fill(GL_ELEMENT_ARRAY_BUFFER, g.iboBytes, indices.data(), indices.size() * sizeof(uint32_t));
    g.indexCount = static_cast<GLsizei>(indices.size());
    g.mode = DrawMode(m.topology);
    g.version = mesh->Version();
    ++*uploads;
    return &g;
  }

  // Opaque draws of one mesh with one look (the main colour aside) and the same winding go in
  // one instanced draw, so a dozen pickups or pieces cost one call, not a dozen. The draws it
  // makes leave `draws`; the rest stay in their order.
  std::vector<std::vector<size_t>> instanceGroups;
  std::vector<Instance> instances;
  std::vector<bool> drawnInstanced;
  void DrawInstanced(std::vector<DrawItem>& draws, size_t* uploads) {
    for (auto& group : instanceGroups) group.clear();
    size_t groupCount = 0;
    for (size_t i = 0; i < draws.size(); ++i) {
      const DrawItem& d = draws[i];
      auto same = [&](const std::vector<size_t>& group) {
        const DrawItem& f = draws[group.front()];
        return f.mesh == d.mesh && f.look.SharesBatchWith(d.look) && Mirrored(f.model) == Mirrored(d.model);
      };
      auto g = std::find_if(instanceGroups.begin(), instanceGroups.begin() + groupCount, same);
      if (g == instanceGroups.begin() + groupCount) {
        if (groupCount == instanceGroups.size()) instanceGroups.emplace_back();
        g = instanceGroups.begin() + groupCount++;
      }
      g->push_back(i);
    }
    drawnInstanced.assign(draws.size(), false);
    bool any = false;
    for (size_t k = 0; k < groupCount; ++k) {
      const std::vector<size_t>& group = instanceGroups[k];
      if (group.size() < 2) continue;
      const DrawItem& first = draws[group.front()];
      // Only a shader of its own draws instanced; one that falls back to "lit" goes one by one.
      auto plain = programs.find(*first.look.shader);
      Program* p = plain != programs.end() && plain->second.id ? InstancedProgram(*first.look.shader) : nullptr;
      GpuMesh* g = p ? Upload(first.mesh, first.source, uploads) : nullptr;
      if (!g || g->indexCount == 0) continue;
      instances.clear();
      for (size_t i : group) {
        instances.push_back({draws[i].model, NormalMatrix(draws[i].model), draws[i].look.color});
        drawnInstanced[i] = true;
      }
      any = true;
      gl.UseProgram(p->id);
      PutLook(p->mesh, first.look, Vec4(1.f));
      gl.FrontFace(Mirrored(first.model) ? GL_CCW : GL_CW);
      gl.BindVertexArray(InstanceVao(*g));
      glBindBuffer(GL_ARRAY_BUFFER, g->instanceVbo);
      Fill(GL_ARRAY_BUFFER, g->instanceBytes, instances.data(), instances.size() * sizeof(Instance));
      glDrawElementsInstanced(g->mode, g->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances.size()));
    }
    if (!any) return;
    size_t kept = 0;
    for (size_t i = 0; i < draws.size(); ++i)
      if (!drawnInstanced[i]) {
        if (kept != i) draws[kept] = std::move(draws[i]);
        ++kept;
      }
    draws.resize(kept);
  }

  // Every live particle of every active system as one camera-facing quad, in one unlit draw
  // (blending on, depth test on, depth writes off: the caller's transparent-pass state).
  std::shared_ptr<Mesh> particleMesh = std::make_shared<Mesh>();
  void DrawParticles(Scene& scene, const Mat4& view, size_t* uploads) {
    Mesh& m = *particleMesh;
    m.vertices.clear();
    m.colors.clear();
    m.normals.clear();
    m.uv.clear();
    m.triangles.clear();
    const Mat4 cameraToWorld = glm::inverse(view);
    const Vec3 right = Vec3(cameraToWorld[0]), up = Vec3(cameraToWorld[1]), back = -Vec3(cameraToWorld[2]);
    for (ParticleSystem* ps : particleSystems.Of(scene)) {
      const GameObject& object = ps->gameObject();
      if (object.IsDestroyed() || !object.ActiveInHierarchy() || !ps->enabled) continue;
      for (const ParticleSystem::Particle& p : ps->Particles()) {
        const float h = ps->SizeOf(p) * 0.5f;
        if (!(h > 0.f)) continue;
        const Color c = ps->ColorOf(p);
        const auto base = static_cast<uint32_t>(m.vertices.size());
        const Vec3 corners[4] = {p.position - right * h - up * h, p.position - right * h + up * h,
                                 p.position + right * h + up * h, p.position + right * h - up * h};
        for (const Vec3& v : corners) {
          m.vertices.push_back(v);
          m.normals.push_back(back);
          m.colors.push_back(c);
        }
        m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
    }
    if (m.triangles.empty()) return;
    m.MarkChanged();
    Program* p = MeshProgram("unlit");
    if (!p) return;
    GpuMesh* g = Upload(particleMesh, nullptr, uploads);
    if (!g || g->indexCount == 0) return;
    gl.UseProgram(p->id);
    p->mesh.model.PutMat4(Mat4(1.f));
    p->mesh.normalMatrix.PutMat3(glm::mat3(1.f));
    p->mesh.color.Put4(Vec4(1.f));
    gl.CullFace(false);
    gl.BindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
  }

  void ReleaseAll() {
    if (released) return;
    released = true;
    for (auto& [mesh, g] : meshes) FreeMesh(g);
    meshes.clear();
    for (GpuMesh& g : spare) FreeMesh(g);
    spare.clear();
    for (auto* set : {&programs, &instancedPrograms}) {
      for (auto& [name, p] : *set)
        if (p.id) glDeleteProgram(p.id);
      set->clear();
    }
    if (sky.id) glDeleteProgram(sky.id);
    if (blit.id) glDeleteProgram(blit.id);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (frameBlock) glDeleteBuffers(1, &frameBlock);
    FreeTarget(scene3d);
    FreeTarget(window);
    particleMesh.reset();
  }
};

Renderer::Renderer() : Renderer(Options{}) {}

Renderer::Renderer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  impl_->gles = version && std::string(version).find("OpenGL ES") != std::string::npos;
  impl_->Link(impl_->sky, "fullscreen.vert", "sky.frag");
  impl_->Link(impl_->blit, "fullscreen.vert", "blit.frag");
  glGenVertexArrays(1, &impl_->emptyVao);
  glGenBuffers(1, &impl_->frameBlock);
  glBindBuffer(GL_UNIFORM_BUFFER, impl_->frameBlock);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  impl_->glObjectsMade += 2;
  // The mesh shaders are built now rather than at their first use in the middle of play,
  // where building one stalls that frame.
  // So are the instanced forms of those that scenery, pickups and pieces use ("unlit" is built
  // at its first instanced draw, if any).
  for (const char* shader : {"lit", "road", "jelly", "unlit"}) {
    if (impl_->ReadShader(std::string(shader) + ".frag").empty()) continue;
    impl_->MeshProgram(shader);
    if (std::string(shader) != "unlit") impl_->InstancedProgram(shader);
  }
  if (impl_->blit.id) {
    glUseProgram(impl_->blit.id);
    glUniform1i(glGetUniformLocation(impl_->blit.id, "uImage"), 0);
    glUseProgram(0);
  }
}

GlState& Renderer::Gl() { return impl_->gl; }

Renderer::~Renderer() { impl_->ReleaseAll(); }

void Renderer::ReleaseGl() {
  std::vector<std::function<void()>> releases;
  releases.swap(glReleases_);
  for (const auto& release : releases) release();
  impl_->ReleaseAll();
}

void Renderer::AddGlRelease(std::function<void()> release) { glReleases_.push_back(std::move(release)); }

bool Renderer::IsGles() const { return impl_->gles; }

size_t Renderer::LiveBufferCount() const { return impl_->liveBuffers; }
size_t Renderer::GlObjectsCreated() const { return impl_->glObjectsMade; }

void Renderer::AddOverlayPass(OverlayPass pass) { impl_->overlays.push_back(std::move(pass)); }

void Renderer::OnDraw(Scene& scene) {
  Impl& r = *impl_;
  if (r.released) return;
  GlState& gl = r.gl;
  // Whoever ran GL between two frames (a screenshot, a test) may have changed anything.
  gl.Forget();
  r.CollectMeshes();
  // The 3D target has the full render resolution; the dynamic resolution draws into its lower
  // left part, so a change of scale makes no new GL objects.
  const int fullW = std::max(scene.screen.renderWidth, 1), fullH = std::max(scene.screen.renderHeight, 1);
  const int rw = std::clamp(scene.screen.RenderWidthNow(), 1, fullW);
  const int rh = std::clamp(scene.screen.RenderHeightNow(), 1, fullH);
  const int ww = std::max(scene.screen.width, 1), wh = std::max(scene.screen.height, 1);
  r.EnsureTarget(r.scene3d, fullW, fullH, true);
  if (r.options.offscreenWindow) r.EnsureTarget(r.window, ww, wh, false);

  // 3D image at the render resolution.
  gl.BindFramebuffer(r.scene3d.fbo);
  gl.Viewport(0, 0, rw, rh);
  gl.ScissorTest(false);
  gl.DepthMask(true);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  Camera* cam = Camera::Main(scene);
  const Color clear = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
  glClearColor(clear.r, clear.g, clear.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam) {
    gl.DepthTest(false);
    gl.CullFace(false);
    gl.Blend(false);
    if (r.sky.id) {
      gl.UseProgram(r.sky.id);
      r.sky.Named("uSkyTop").Put4(ToVec4(cam->skyTopColor));
      r.sky.Named("uSkyBottom").Put4(ToVec4(cam->skyBottomColor));
      gl.BindVertexArray(r.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    const Mat4 view = cam->WorldToCameraMatrix();
    FrameBlock frame;
    frame.viewProjection = cam->ProjectionMatrix(static_cast<float>(rw) / static_cast<float>(rh)) * view;
    frame.cameraPos = Vec4(cam->transform().Position(), 1.f);
    frame.lightDir = Vec4(Normalized(lightDirection), 0.f);
    frame.lightColor = Vec4(lightColor, 1.f);
    frame.ambient = Vec4(ambientColor, 1.f);
    glBindBuffer(GL_UNIFORM_BUFFER, r.frameBlock);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof frame, &frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBlockBinding, r.frameBlock);

    std::vector<DrawItem>& opaque = r.opaqueDraws;
    std::vector<DrawItem>& transparent = r.transparentDraws;
    std::vector<DrawItem>& merged = r.mergedDraws;
    opaque.clear();
    transparent.clear();
    merged.clear();
    for (MeshRenderer* mr : r.meshRenderers.Of(scene)) {
      GameObject* object = &mr->gameObject();
      if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
      MeshFilter* mf = object->GetComponent<MeshFilter>();
      if (!mr->enabled || !mf || !mf->mesh || mf->mesh->triangles.empty() || mr->materials.empty()) continue;
      DrawItem d;
      d.source = mf;
      d.mesh = mf->mesh;
      d.model = object->transform().LocalToWorldMatrix();
      d.depth = (view * d.model[3]).z;
      d.look = r.looks.Of(mr->material(), cam->skyBottomColor);
      (d.look.color.a < 0.999f ? transparent : opaque).push_back(std::move(d));
    }
    r.looks.EndFrame();
    // Objects that stay as they are draw merged, a few calls for the whole level.
    r.batches.Take(opaque, merged);
    r.batches.TakeMoving(opaque, merged);
    // See-through surfaces last, far to near, over the finished opaque image.
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

    gl.DepthTest(true);
    glDepthFunc(GL_LEQUAL);
    gl.CullFace(true);
    auto drawAll = [&](std::vector<DrawItem>& list) {
      // Neighbouring draws mostly share a shader: its program is looked up once for them.
      const std::string* lastShader = nullptr;
      Program* p = nullptr;
      for (DrawItem& d : list) {
        GpuMesh* g = r.Upload(d.mesh, d.source, &uploads_);
        if (!g || g->indexCount == 0) continue;
        if (!lastShader || (d.look.shader != lastShader && *d.look.shader != *lastShader)) {
          p = r.MeshProgram(*d.look.shader);
          lastShader = d.look.shader;
        }
        if (!p) continue;
        gl.UseProgram(p->id);
        MeshUniforms& u = p->mesh;
        u.model.PutMat4(d.model);
        u.normalMatrix.PutMat3(NormalMatrix(d.model));
        PutLook(u, d.look, d.look.color);
        gl.FrontFace(Mirrored(d.model) ? GL_CCW : GL_CW);
        gl.BindVertexArray(g->vao);
        glDrawElements(g->mode, g->indexCount, GL_UNSIGNED_INT, nullptr);
      }
    };
    gl.Blend(false);
    drawAll(merged);
    r.DrawInstanced(opaque, &uploads_);
    drawAll(opaque);
    gl.Blend(true);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.DepthMask(false);
    drawAll(transparent);
    r.DrawParticles(scene, view, &uploads_);
    gl.DepthMask(true);
    gl.FrontFace(GL_CCW);
    // The lists hold the meshes: let go of them now, so that a mesh replaced before the next
    // frame is collected then and its holder's new mesh takes over its GL buffers.
    opaque.clear();
    transparent.clear();
    merged.clear();
  }
  r.FreeSpares();

  // Scale into the window.
  gl.BindFramebuffer(r.options.offscreenWindow ? r.window.fbo : 0);
  gl.Viewport(0, 0, ww, wh);
  gl.DepthTest(false);
  gl.CullFace(false);
  gl.Blend(false);
  if (r.blit.id) {
    gl.UseProgram(r.blit.id);
    r.blit.Named("uUsed").Put2(
        Vec2(static_cast<float>(rw) / static_cast<float>(fullW), static_cast<float>(rh) / static_cast<float>(fullH)));
    gl.BindTexture2D(r.scene3d.color);
    gl.BindVertexArray(r.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  r.windowWidth = ww;
  r.windowHeight = wh;
  for (const OverlayPass& pass : r.overlays) {
    gl.Viewport(0, 0, ww, wh);
    pass(scene, ww, wh);
  }
  // Nothing is left bound for code outside the renderer to draw into by mistake.
  gl.BindVertexArray(0);
  gl.UseProgram(0);
}

PixelImage Renderer::ReadWindow() const {
  const Impl& r = *impl_;
  PixelImage img;
  if (r.windowWidth <= 0 || r.windowHeight <= 0) return img;
  img.width = r.windowWidth;
  img.height = r.windowHeight;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  std::vector<uint8_t> raw(img.rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.options.offscreenWindow ? r.window.fbo : 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top; images top to bottom.
  const size_t row = static_cast<size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&raw[static_cast<size_t>(img.height - 1 - y) * row], row, &img.rgba[static_cast<size_t>(y) * row]);
  return img;
}

bool Renderer::SaveScreenshot(const std::string& pngPath) const {
  const PixelImage img = ReadWindow();
  if (img.rgba.empty()) {
    LogError("Renderer: no frame drawn yet, no screenshot for {}", pngPath);
    return false;
  }
  if (!stbi_write_png(pngPath.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4)) {
    LogError("Renderer: cannot write the screenshot {}", pngPath);
    return false;
  }
  return true;
}

}  // namespace engine
