/*
 * Lets a test render a small scene and inspect the result as pixels. SetUp makes the process-wide
 * context current and builds a new 90 x 160 scene with a renderer and a camera; the test adds
 * boxes, calls Draw and compares colours through ToRgb and Distance. The context outlives the
 * scenes, which are created and destroyed once per test.
 */
#pragma once
// A headless EGL context and a scene with a renderer, for tests that look at pixels.
// When no context can be made the test fails with the reason (it never skips).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/platform/gl_context.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"

namespace rendertest {

// Creation is tried once per process. A failure is remembered with its reason, so later tests
// report the same message without trying again.
inline engine::HeadlessGlContext& SharedContext(std::string* error) {
  static engine::HeadlessGlContext context;
  static std::string why;
  static bool tried = false;
  if (!tried) {
    tried = true;
    context.Create(&why);
  }
  *error = why;
  return context;
}

struct Rgb {
  int r, g, b;
};

// Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. There is no clamp, so
// channels should be within 0..1.
inline Rgb ToRgb(const engine::Color& c) {
  auto q = [](float v) { return static_cast<int>(v * 255.f + 0.5f); };
  return {q(c.r), q(c.g), q(c.b)};
}

inline int Distance(const Rgb& a, const Rgb& b) {
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  return std::max(d(a.r, b.r), std::max(d(a.g, b.g), d(a.b, b.b)));
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    engine::HeadlessGlContext& ctx = SharedContext(&error);
    // ASSERT leaves SetUp here; googletest then skips the test body but still runs TearDown, where
    // resetting the empty scene pointer does nothing.
    ASSERT_TRUE(ctx.Valid()) << "headless rendering needs an EGL surfaceless context (Mesa): " << error;
    ctx.MakeCurrent();
    scene = std::make_unique<engine::Scene>();
    scene->screen.width = scene->screen.renderWidth = 90;
    scene->screen.height = scene->screen.renderHeight = 160;
    engine::Renderer::Options options;
    options.offscreenWindow = true;
    renderer = scene->AddSystem(std::make_unique<engine::Renderer>(options));
    engine::GameObject* camObject = scene->CreateObject("Main Camera");
    camObject->tag = "MainCamera";
    camera = camObject->AddComponent<engine::Camera>();
    camera->skyTopColor = camera->skyBottomColor = camera->backgroundColor = {0.2f, 0.4f, 0.8f, 1.f};
  }
  void TearDown() override { scene.reset(); }

  engine::GameObject* AddBox(const engine::Vec3& position, const engine::Color& color,
                             const std::string& shader = "unlit", std::shared_ptr<engine::Mesh> mesh = nullptr) {
    engine::GameObject* o = scene->CreateObject("Box");
    o->AddComponent<engine::MeshFilter>()->mesh = mesh ? mesh : engine::MakeBox();
    auto* mr = o->AddComponent<engine::MeshRenderer>();
    mr->material().shader = shader;
    mr->material().color = color;
    o->transform().SetPosition(position);
    return o;
  }

  engine::PixelImage Draw() {
    scene->Step(1.f / 60.f);
    return renderer->ReadWindow();
  }

  static Rgb Pixel(const engine::PixelImage& img, int x, int y) {
    const uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<engine::Scene> scene;
  engine::Renderer* renderer = nullptr;
  engine::Camera* camera = nullptr;
};

}  // namespace rendertest
