#include "engine/render/renderer.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <stb/stb_image_write.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

#ifndef JELLYRUN_SHADER_DIR
#define JELLYRUN_SHADER_DIR "assets/shaders"
#endif

namespace engine {

namespace {

constexpr float kNoFog = -1.0e9f;
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, colour 4, uv 2

struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  const void* holder = nullptr;  // the mesh holder that last drew it (null: the renderer's own)
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  size_t vboBytes = 0, iboBytes = 0;  // storage allocated in each buffer
  GLsizei indexCount = 0;
  GLenum mode = GL_TRIANGLES;
};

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

struct Program {
  GLuint id = 0;
  std::map<std::string, GLint> uniforms;
  GLint Uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

Vec4 ToVec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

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
  Target scene3d, window;
  int windowWidth = 0, windowHeight = 0;
  std::vector<OverlayPass> overlays;

  std::string ReadShader(const std::string& file) {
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
    return text;
  }

  GLuint Compile(GLenum stage, const std::string& file, std::string* error) {
    const std::string src = ReadShader(file);
    if (src.empty()) {
      *error = "cannot read shader file " + file;
      return 0;
    }
    GLuint s = glCreateShader(stage);
    ++glObjectsMade;
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      *error = file + ": " + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  bool Link(Program& prog, const std::string& vert, const std::string& frag) {
    std::string error;
    GLuint vs = Compile(GL_VERTEX_SHADER, vert, &error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, frag, &error) : 0;
    if (!vs || !fs) {
      if (vs) glDeleteShader(vs);
      LogError("Renderer: {}", error);
      return false;
    }
    GLuint id = glCreateProgram();
    ++glObjectsMade;
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(id, sizeof log, nullptr, log);
      LogError("Renderer: linking {} + {}: {}", vert, frag, log);
      glDeleteProgram(id);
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
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenTextures(1, &t.color);
    ++glObjectsMade;
    glBindTexture(GL_TEXTURE_2D, t.color);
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
    if (status != GL_FRAMEBUFFER_COMPLETE) LogError("Renderer: offscreen target {}x{} incomplete (0x{:x})", w, h, status);
  }

  void FreeTarget(Target& t) {
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    t = {};
  }

  void FreeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) {
      glDeleteBuffers(1, &g.vbo);
      --liveBuffers;
    }
    if (g.ibo) {
      glDeleteBuffers(1, &g.ibo);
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

  // After a frame's draws: the spares no new mesh took are freed.
  void FreeSpares() {
    for (GpuMesh& g : spare) FreeMesh(g);
    spare.clear();
  }

  // GL objects for a mesh drawn for the first time: the spare its holder left, else any spare,
  // else new ones.
  GpuMesh TakeSpareOrMake(const void* holder) {
    auto mine = std::find_if(spare.begin(), spare.end(), [holder](const GpuMesh& g) { return g.holder == holder; });
    if (mine == spare.end() && !spare.empty()) mine = spare.end() - 1;
    if (mine != spare.end()) {
      GpuMesh g = *mine;
      spare.erase(mine);
      return g;
    }
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glObjectsMade += 3;
    liveBuffers += 2;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    return g;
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
    for (size_t i = 0; i < n; ++i) {
      float* v = &data[i * kFloatsPerVertex];
      const Vec3& p = m.vertices[i];
      const Vec3 nrm = i < m.normals.size() ? m.normals[i] : Vec3(0.f, 1.f, 0.f);
      const Color c = i < m.colors.size() ? m.colors[i] : Color{};
      const Vec2 uv = i < m.uv.size() ? m.uv[i] : Vec2(0.f);
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
      v[3] = nrm.x, v[4] = nrm.y, v[5] = nrm.z;
      v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a;
      v[10] = uv.x, v[11] = uv.y;
    }
    // Indices past the vertex list would read outside the buffer: such primitives are dropped.
    const size_t per = IndicesPerPrimitive(m.topology);
    std::vector<uint32_t>& indices = indexScratch;
    indices.clear();
    for (size_t t = 0; t + per <= m.triangles.size(); t += per) {
      bool inside = true;
      for (size_t k = 0; k < per; ++k) inside = inside && m.triangles[t + k] < n;
      if (inside) indices.insert(indices.end(), m.triangles.begin() + t, m.triangles.begin() + t + per);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    Fill(GL_ARRAY_BUFFER, g.vboBytes, data.data(), data.size() * sizeof(float));
    Fill(GL_ELEMENT_ARRAY_BUFFER, g.iboBytes, indices.data(), indices.size() * sizeof(uint32_t));
    g.indexCount = static_cast<GLsizei>(indices.size());
    g.mode = DrawMode(m.topology);
    g.version = mesh->Version();
    ++*uploads;
    return &g;
  }

  // Every live particle of every active system as one camera-facing quad, in one unlit draw
  // (blending on, depth test on, depth writes off: the caller's transparent-pass state).
  std::shared_ptr<Mesh> particleMesh = std::make_shared<Mesh>();
  void DrawParticles(Scene& scene, const Mat4& view, const Mat4& viewProjection, size_t* uploads) {
    Mesh& m = *particleMesh;
    m.vertices.clear();
    m.colors.clear();
    m.normals.clear();
    m.uv.clear();
    m.triangles.clear();
    const Mat4 cameraToWorld = glm::inverse(view);
    const Vec3 right = Vec3(cameraToWorld[0]), up = Vec3(cameraToWorld[1]), back = -Vec3(cameraToWorld[2]);
    for (const auto& object : scene.Objects()) {
      if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
      for (ParticleSystem* ps : object->GetComponents<ParticleSystem>()) {
        if (!ps->enabled) continue;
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
    }
    if (m.triangles.empty()) return;
    m.MarkChanged();
    Program* p = MeshProgram("unlit");
    if (!p) return;
    GpuMesh* g = Upload(particleMesh, nullptr, uploads);
    if (!g || g->indexCount == 0) return;
    const Mat4 identity(1.f);
    const glm::mat3 normalMatrix(1.f);
    glUseProgram(p->id);
    glUniformMatrix4fv(p->Uniform("uModel"), 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix4fv(p->Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    glUniformMatrix3fv(p->Uniform("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
    const Vec4 white(1.f);
    glUniform4fv(p->Uniform("_Color"), 1, &white[0]);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    glEnable(GL_CULL_FACE);
  }

  void ReleaseAll() {
    if (released) return;
    released = true;
    for (auto& [mesh, g] : meshes) FreeMesh(g);
    meshes.clear();
    for (GpuMesh& g : spare) FreeMesh(g);
    spare.clear();
    for (auto& [name, p] : programs)
      if (p.id) glDeleteProgram(p.id);
    programs.clear();
    if (sky.id) glDeleteProgram(sky.id);
    if (blit.id) glDeleteProgram(blit.id);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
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
  ++impl_->glObjectsMade;
}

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
  r.CollectMeshes();
  const int rw = std::max(scene.screen.renderWidth, 1), rh = std::max(scene.screen.renderHeight, 1);
  const int ww = std::max(scene.screen.width, 1), wh = std::max(scene.screen.height, 1);
  r.EnsureTarget(r.scene3d, rw, rh, true);
  if (r.options.offscreenWindow) r.EnsureTarget(r.window, ww, wh, false);

  // 3D image at the render resolution.
  glBindFramebuffer(GL_FRAMEBUFFER, r.scene3d.fbo);
  glViewport(0, 0, rw, rh);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  Camera* cam = Camera::Main(scene);
  const Color clear = cam ? cam->backgroundColor : Color{0.f, 0.f, 0.f, 1.f};
  glClearColor(clear.r, clear.g, clear.b, 1.f);
  glClearDepthf(1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (r.sky.id) {
      glUseProgram(r.sky.id);
      glUniform4fv(r.sky.Uniform("uSkyTop"), 1, &ToVec4(cam->skyTopColor)[0]);
      glUniform4fv(r.sky.Uniform("uSkyBottom"), 1, &ToVec4(cam->skyBottomColor)[0]);
      glBindVertexArray(r.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    const Mat4 view = cam->WorldToCameraMatrix();
    const Mat4 viewProjection = cam->ProjectionMatrix(static_cast<float>(rw) / static_cast<float>(rh)) * view;
    const Vec3 cameraPos = cam->transform().Position();
    const Vec3 lightDir = Normalized(lightDirection);

    struct Draw {
      MeshRenderer* renderer;
      const MeshFilter* holder;
      std::shared_ptr<Mesh> mesh;
      Mat4 model;
      float depth;
    };
    std::vector<Draw> opaque, transparent;
    for (const auto& object : scene.Objects()) {
      if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
      MeshRenderer* mr = object->GetComponent<MeshRenderer>();
      MeshFilter* mf = object->GetComponent<MeshFilter>();
      if (!mr || !mr->enabled || !mf || !mf->mesh || mf->mesh->triangles.empty() || mr->materials.empty()) continue;
      const Mat4 model = object->transform().LocalToWorldMatrix();
      const float depth = (view * model[3]).z;
      const Draw d{mr, mf, mf->mesh, model, depth};
      (mr->material().MainColor().a < 0.999f ? transparent : opaque).push_back(d);
    }
    // See-through surfaces last, far to near, over the finished opaque image.
    std::sort(transparent.begin(), transparent.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    auto drawAll = [&](std::vector<Draw>& list) {
      for (Draw& d : list) {
        GpuMesh* g = r.Upload(d.mesh, d.holder, &uploads_);
        if (!g || g->indexCount == 0) continue;
        const Material& mat = d.renderer->material();
        Program* p = r.MeshProgram(mat.shader);
        if (!p) continue;
        glUseProgram(p->id);
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix4fv(p->Uniform("uModel"), 1, GL_FALSE, &d.model[0][0]);
        glUniformMatrix4fv(p->Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
        glUniformMatrix3fv(p->Uniform("uNormalMatrix"), 1, GL_FALSE, &normalMatrix[0][0]);
        glUniform4fv(p->Uniform("_Color"), 1, &ToVec4(mat.MainColor())[0]);
        glUniform3fv(p->Uniform("uLightDir"), 1, &lightDir[0]);
        glUniform3fv(p->Uniform("uLightColor"), 1, &lightColor[0]);
        glUniform3fv(p->Uniform("uAmbient"), 1, &ambientColor[0]);
        glUniform3fv(p->Uniform("uCameraPos"), 1, &cameraPos[0]);
        glUniform4fv(p->Uniform("uFogColor"), 1, &ToVec4(mat.GetColor("_FogColor", cam->skyBottomColor))[0]);
        glUniform1f(p->Uniform("_FogMinHeight"), mat.GetFloat("_FogMinHeight", kNoFog));
        glUniform1f(p->Uniform("_FogMaxHeight"), mat.GetFloat("_FogMaxHeight", kNoFog));
        glUniform4fv(p->Uniform("_RimColor"), 1, &ToVec4(mat.GetColor("_RimColor", Color{1.f, 1.f, 1.f, 0.7f}))[0]);
        glUniform1f(p->Uniform("_RimPower"), mat.GetFloat("_RimPower", 2.5f));
        glUniform1f(p->Uniform("_Glossiness"), mat.GetFloat("_Glossiness", 48.f));
        // A mirrored transform turns the winding around.
        glFrontFace(glm::determinant(glm::mat3(d.model)) < 0.f ? GL_CCW : GL_CW);
        glBindVertexArray(g->vao);
        glDrawElements(g->mode, g->indexCount, GL_UNSIGNED_INT, nullptr);
      }
    };
    glDisable(GL_BLEND);
    drawAll(opaque);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawAll(transparent);
    r.DrawParticles(scene, view, viewProjection, &uploads_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
  }
  r.FreeSpares();

  // Scale into the window.
  glBindFramebuffer(GL_FRAMEBUFFER, r.options.offscreenWindow ? r.window.fbo : 0);
  glViewport(0, 0, ww, wh);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (r.blit.id) {
    glUseProgram(r.blit.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.scene3d.color);
    glUniform1i(r.blit.Uniform("uImage"), 0);
    glBindVertexArray(r.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindVertexArray(0);
  glUseProgram(0);
  r.windowWidth = ww;
  r.windowHeight = wh;
  for (const OverlayPass& pass : r.overlays) {
    glViewport(0, 0, ww, wh);
    pass(scene, ww, wh);
  }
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
