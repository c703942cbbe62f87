// Pixels of headless frames: what the renderer draws where, with which colours.
#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "support/gl_fixture.h"

using engine::Color;
using engine::Vec3;
using rendertest::Distance;
using rendertest::GlTest;
using rendertest::Rgb;
using rendertest::ToRgb;

namespace {

const Color kRed{0.9f, 0.15f, 0.1f, 1.f};

TEST_F(GlTest, BoxCoversCentreAndSkyFillsCorners) {
  AddBox({0.f, 0.f, 3.f}, kRed);
  const engine::PixelImage img = Draw();
  ASSERT_EQ(img.width, 90);
  ASSERT_EQ(img.height, 160);
  EXPECT_LE(Distance(Pixel(img, 45, 80), ToRgb(kRed)), 2);
  const Rgb sky = ToRgb(camera->skyTopColor);
  for (auto [x, y] : {std::pair{0, 0}, {89, 0}, {0, 159}, {89, 159}})
    EXPECT_LE(Distance(Pixel(img, x, y), sky), 2) << x << "," << y;
}

// Front faces are clockwise and back faces are culled: from inside a box nothing of it shows.
TEST_F(GlTest, BackFacesAreCulled) {
  engine::GameObject* box = AddBox({0.f, 0.f, 0.f}, kRed);
  box->transform().SetLocalScale(Vec3(4.f));
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(camera->skyTopColor)), 2);
  box->transform().SetPosition({0.f, 0.f, 6.f});
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
  // A mirrored box still shows its outside.
  box->transform().SetLocalScale({-4.f, 4.f, 4.f});
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
}

TEST_F(GlTest, SkyIsAGradientFromHorizonToTop) {
  camera->skyTopColor = {0.f, 0.f, 1.f, 1.f};
  camera->skyBottomColor = {1.f, 1.f, 1.f, 1.f};
  const engine::PixelImage img = Draw();
  const Rgb top = Pixel(img, 45, 159), bottom = Pixel(img, 45, 0), middle = Pixel(img, 45, 80);
  EXPECT_LE(Distance(top, {0, 0, 255}), 8);
  EXPECT_LE(Distance(bottom, {255, 255, 255}), 8);
  EXPECT_GT(middle.r, top.r + 60);
  EXPECT_LT(middle.r, bottom.r - 60);
}

// Every shader compiles and draws the material colour (lighting may scale it).
TEST_F(GlTest, EveryShaderDrawsTheMaterialColour) {
  engine::LogCapture log;
  for (const char* shader : {"lit", "jelly", "road", "unlit"}) {
    SetUp();
    AddBox({0.f, 0.f, 3.f}, {0.1f, 0.85f, 0.2f, 1.f}, shader);
    const Rgb c = Pixel(Draw(), 45, 80);
    EXPECT_GT(c.g, c.r + 60) << shader;
    EXPECT_GT(c.g, c.b + 60) << shader;
    EXPECT_GT(c.g, 90) << shader;
  }
  EXPECT_FALSE(log.Contains("Renderer:")) << "a shader failed to build";
}

TEST_F(GlTest, UnknownShaderDrawsLitAndSaysSo) {
  engine::LogCapture log;
  AddBox({0.f, 0.f, 3.f}, kRed, "no-such-shader");
  const Rgb c = Pixel(Draw(), 45, 80);
  EXPECT_GT(c.r, c.b + 60);
  EXPECT_TRUE(log.Contains("no-such-shader"));
}

TEST_F(GlTest, MaterialInstanceChangeAffectsOneRendererOnly) {
  auto shared = engine::MakeBox();
  engine::GameObject* left = AddBox({-1.2f, 0.f, 5.f}, kRed, "unlit", shared);
  engine::GameObject* right = AddBox({1.2f, 0.f, 5.f}, kRed, "unlit", shared);
  const engine::Vec3 l = camera->WorldToScreenPoint(left->transform().Position(), 90, 160);
  const engine::Vec3 r = camera->WorldToScreenPoint(right->transform().Position(), 90, 160);
  left->GetComponent<engine::MeshRenderer>()->material().SetColor("_Color", {0.1f, 0.2f, 0.95f, 1.f});
  const engine::PixelImage img = Draw();
  EXPECT_LE(Distance(Pixel(img, int(l.x), int(l.y)), ToRgb({0.1f, 0.2f, 0.95f, 1.f})), 2);
  EXPECT_LE(Distance(Pixel(img, int(r.x), int(r.y)), ToRgb(kRed)), 2);
  EXPECT_EQ(right->GetComponent<engine::MeshRenderer>()->material().color, kRed);
}

// Whatever changes a material between frames shows in the next one: a property, its main colour
// set directly, another shader, or another material put in its place.
TEST_F(GlTest, MaterialChangesBetweenFramesShowInTheNextFrame) {
  engine::GameObject* box = AddBox({0.f, 0.f, 3.f}, kRed);
  engine::MeshRenderer* mr = box->GetComponent<engine::MeshRenderer>();
  const engine::Color blue{0.1f, 0.2f, 0.95f, 1.f}, green{0.1f, 0.85f, 0.2f, 1.f};
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
  mr->material().color = green;
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(green)), 2);
  mr->material().SetColor("_Color", blue);
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(blue)), 2);
  engine::Material other("unlit");
  other.color = kRed;
  mr->materials[0] = other;
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
  mr->material().shader = "lit";
  const Rgb lit = Pixel(Draw(), 45, 80);
  EXPECT_GT(Distance(lit, ToRgb(kRed)), 2) << "lit shades the colour; unlit does not";
}

TEST_F(GlTest, DisabledOrInactiveRenderersDrawNothing) {
  engine::GameObject* box = AddBox({0.f, 0.f, 3.f}, kRed);
  box->GetComponent<engine::MeshRenderer>()->enabled = false;
  const Rgb sky = ToRgb(camera->skyTopColor);
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), sky), 2);
  box->GetComponent<engine::MeshRenderer>()->enabled = true;
  box->SetActive(false);
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), sky), 2);
  box->SetActive(true);
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
}

// The road shader fades world heights below _FogMaxHeight into the horizon colour, fully by _FogMinHeight.
TEST_F(GlTest, FogBandFadesBoxesBelowTheBand) {
  camera->skyBottomColor = {1.f, 1.f, 1.f, 1.f};
  const Color dark{0.1f, 0.1f, 0.1f, 1.f};
  struct Case {
    float fogMin, fogMax;
    int minGrey, maxGrey;  // expected grey level of the box's centre
  };
  // The box's centre pixel is at world height 0 (its front face spans -0.5..0.5).
  const Case cases[] = {
      {5.f, 10.f, 250, 255},    // far below the band: all fog
      {-10.f, -5.f, 0, 60},     // above the band: its own colour
      {-2.5f, 2.5f, 110, 200},  // halfway through the band: in between
  };
  for (const Case& c : cases) {
    SetUp();
    camera->skyBottomColor = {1.f, 1.f, 1.f, 1.f};
    engine::GameObject* box = AddBox({0.f, 0.f, 3.f}, dark, "road");
    auto& mat = box->GetComponent<engine::MeshRenderer>()->material();
    mat.SetFloat("_FogMinHeight", c.fogMin);
    mat.SetFloat("_FogMaxHeight", c.fogMax);
    const Rgb p = Pixel(Draw(), 45, 80);
    EXPECT_GE(p.g, c.minGrey) << c.fogMin << ".." << c.fogMax;
    EXPECT_LE(p.g, c.maxGrey) << c.fogMin << ".." << c.fogMax;
  }
}

// The GPU puts a point where Camera::WorldToScreenPoint says it is, for a turned camera too.
TEST_F(GlTest, PixelsLandWhereWorldToScreenPointSays) {
  camera->transform().SetPosition({1.f, 2.f, -3.f});
  camera->transform().SetEulerAngles({20.f, 35.f, 0.f});
  camera->fieldOfView = 50.f;
  const Vec3 spot = camera->transform().TransformPoint({1.6f, -0.9f, 8.f});
  engine::GameObject* box = AddBox(spot, kRed);
  box->transform().SetLocalScale(Vec3(0.4f));
  const Vec3 s = camera->WorldToScreenPoint(spot, 90, 160);
  ASSERT_GT(s.x, 50.f);  // right of centre
  ASSERT_LT(s.y, 75.f);  // below centre
  EXPECT_NEAR(s.z, 8.f, 1e-3f);
  const engine::PixelImage img = Draw();
  EXPECT_LE(Distance(Pixel(img, int(s.x), int(s.y)), ToRgb(kRed)), 2);
  EXPECT_GT(Distance(Pixel(img, int(90 - s.x), int(s.y)), ToRgb(kRed)), 50) << "mirrored image";
}

TEST_F(GlTest, LowerRenderResolutionIsScaledToTheWindow) {
  scene->screen.SetResolution(54, 96);
  AddBox({0.f, 0.f, 3.f}, kRed);
  const engine::PixelImage img = Draw();
  EXPECT_EQ(img.width, 90);
  EXPECT_EQ(img.height, 160);
  EXPECT_LE(Distance(Pixel(img, 45, 80), ToRgb(kRed)), 2);
  EXPECT_LE(Distance(Pixel(img, 2, 2), ToRgb(camera->skyTopColor)), 2);
}

// The dynamic resolution draws the scene smaller into the same target: the picture still fills
// the window, the same as at full scale, and no GL object is made for a change of scale.
TEST_F(GlTest, ADynamicResolutionScaleFillsTheWindowWithoutNewGlObjects) {
  camera->skyTopColor = {0.f, 0.f, 1.f, 1.f};
  camera->skyBottomColor = {1.f, 1.f, 1.f, 1.f};
  AddBox({0.f, 0.f, 3.f}, kRed);
  const engine::PixelImage full = Draw();
  const size_t made = renderer->GlObjectsCreated();
  for (float scale : {0.5f, 0.75f, 1.f}) {
    scene->screen.renderScale = scale;
    const engine::PixelImage img = Draw();
    for (auto [x, y] : {std::pair{45, 80}, {45, 2}, {45, 157}, {2, 80}, {87, 80}})
      EXPECT_LE(Distance(Pixel(img, x, y), Pixel(full, x, y)), 24) << "scale " << scale << " at " << x << "," << y;
  }
  EXPECT_EQ(renderer->GlObjectsCreated(), made);
}

TEST_F(GlTest, MeshChangedEveryFrameKeepsItsBuffers) {
  auto mesh = engine::MakeBox();
  AddBox({0.f, 0.f, 3.f}, kRed, "unlit", mesh);
  Draw();
  const size_t buffers = renderer->LiveBufferCount();
  const size_t uploads = renderer->MeshesUploaded();
  EXPECT_EQ(buffers, 2u);
  for (int frame = 0; frame < 1000; ++frame) {
    for (Vec3& v : mesh->vertices) v *= frame % 2 ? 1.001f : 1.f / 1.001f;
    mesh->MarkChanged();
    scene->Step(1.f / 60.f);
  }
  EXPECT_EQ(renderer->LiveBufferCount(), buffers);
  EXPECT_EQ(renderer->MeshesUploaded(), uploads + 1000);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTest, ReplacedMeshesGiveTheirBuffersBack) {
  engine::GameObject* box = AddBox({0.f, 0.f, 3.f}, kRed);
  auto* filter = box->GetComponent<engine::MeshFilter>();
  for (int frame = 0; frame < 1000; ++frame) {
    filter->mesh = engine::MakeBox(Vec3(1.f + 0.0001f * frame));
    scene->Step(1.f / 60.f);
  }
  EXPECT_LE(renderer->LiveBufferCount(), 4u);
  scene->Destroy(box);
  // Spare buffers are kept a second for a mesh that may come back, then freed.
  for (int frame = 0; frame < 62; ++frame) Draw();
  EXPECT_EQ(renderer->LiveBufferCount(), 0u);
}

// A holder whose mesh is replaced every frame keeps its vertex array and buffers: the new mesh,
// larger or smaller, is uploaded into them and drawn whole, and nothing stale stays visible.
TEST_F(GlTest, ReplacedMeshIsUploadedIntoTheHolderBuffers) {
  engine::GameObject* box = AddBox({0.f, 0.f, 3.f}, kRed);
  auto* filter = box->GetComponent<engine::MeshFilter>();
  Draw();
  const size_t made = renderer->GlObjectsCreated();
  const size_t buffers = renderer->LiveBufferCount();
  const Rgb sky = ToRgb(camera->skyTopColor);
  // (45, 80) is the middle of the frame; (45, 125) lies inside the large sphere only.
  for (int frame = 0; frame < 6; ++frame) {
    const bool large = frame % 2 == 0;
    filter->mesh = large ? engine::MakeSphere(1.6f, 48, 32) : engine::MakeBox(Vec3(0.5f));
    const engine::PixelImage img = Draw();
    EXPECT_LE(Distance(Pixel(img, 45, 80), ToRgb(kRed)), 2) << frame;
    EXPECT_LE(Distance(Pixel(img, 45, 125), large ? ToRgb(kRed) : sky), 2) << frame;
  }
  EXPECT_EQ(renderer->GlObjectsCreated(), made);
  EXPECT_EQ(renderer->LiveBufferCount(), buffers);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTest, TrianglesPointingPastTheVerticesAreDropped) {
  auto mesh = engine::MakeBox();
  mesh->triangles.insert(mesh->triangles.end(), {0u, 1u, 4000000000u});
  mesh->MarkChanged();
  AddBox({0.f, 0.f, 3.f}, kRed, "unlit", mesh);
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(kRed)), 2);
}

// Objects that share a mesh and a look but for their colour are drawn in one instanced call: each
// shows as it would drawn alone, placed, turned, scaled, lit and coloured as its own, a mirrored
// one with its outside out.
TEST_F(GlTest, ObjectsSharingAMeshLookAsTheyWouldAlone) {
  const Color green{0.1f, 0.85f, 0.2f, 1.f}, blue{0.1f, 0.2f, 0.95f, 1.f}, yellow{0.95f, 0.85f, 0.1f, 1.f};
  struct Placed {
    Vec3 position;
    Color color;
    Vec3 scale;
  };
  const Placed all[] = {{{0.f, 0.f, 6.f}, kRed, {0.8f, 1.2f, 0.8f}},
                        {{-1.3f, 0.f, 6.f}, green, {1.f, 1.f, 1.f}},
                        {{1.3f, 0.f, 6.f}, blue, {-1.f, 1.f, 1.f}},
                        {{0.f, 2.2f, 6.f}, yellow, {-0.9f, 0.9f, 0.9f}}};
  for (const char* shader : {"unlit", "lit"}) {
    auto sphere = engine::MakeSphere();  // more vertices than a moving object is merged with
    std::vector<engine::PixelImage> alone;
    std::vector<engine::GameObject*> objects;
    for (const Placed& p : all) {
      SetUp();
      engine::GameObject* o = AddBox(p.position, p.color, shader, sphere);
      o->transform().SetLocalScale(p.scale);
      o->transform().SetEulerAngles({20.f, 30.f, 0.f});
      alone.push_back(Draw());
    }
    SetUp();
    for (const Placed& p : all) {
      engine::GameObject* o = AddBox(p.position, p.color, shader, sphere);
      o->transform().SetLocalScale(p.scale);
      o->transform().SetEulerAngles({20.f, 30.f, 0.f});
      objects.push_back(o);
    }
    const engine::PixelImage together = Draw();
    for (size_t i = 0; i < objects.size(); ++i) {
      const Vec3 at = camera->WorldToScreenPoint(all[i].position, 90, 160);
      for (auto [dx, dy] : {std::pair{0, 0}, {-3, 2}, {3, -2}}) {
        const int x = int(at.x) + dx, y = int(at.y) + dy;
        EXPECT_LE(Distance(Pixel(together, x, y), Pixel(alone[i], x, y)), 2) << shader << " object " << i;
      }
      // Unlit, the centre shows the object's own colour (and not the sky behind it).
      if (shader == std::string("unlit"))
        EXPECT_LE(Distance(Pixel(together, int(at.x), int(at.y)), ToRgb(all[i].color)), 2) << "object " << i;
    }
  }
}

// Overlay passes run in order after the 3D image is in the window, over the full window.
TEST_F(GlTest, OverlayPassesDrawOverTheScaledImage) {
  scene->screen.SetResolution(30, 40);
  AddBox({0.f, 0.f, 3.f}, kRed);
  std::vector<int> order;
  GLint viewport[4] = {};
  renderer->AddOverlayPass([&](engine::Scene&, int w, int h) {
    order.push_back(1);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 160);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 10, 10);
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  });
  renderer->AddOverlayPass([&](engine::Scene&, int, int) { order.push_back(2); });
  const engine::PixelImage img = Draw();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(viewport[2], 90);
  EXPECT_EQ(viewport[3], 160);
  EXPECT_LE(Distance(Pixel(img, 3, 3), {0, 255, 0}), 1);
  EXPECT_LE(Distance(Pixel(img, 45, 80), ToRgb(kRed)), 2);
}

// A particle burst in front of the camera colours the pixels it covers, and is gone once its
// particles have lived out their time.
TEST_F(GlTest, ParticleBurstIsDrawnWhileAlive) {
  engine::GameObject* o = scene->CreateObject("burst");
  o->transform().SetPosition({0.f, 0.f, 3.f});
  auto* ps = o->AddComponent<engine::ParticleSystem>();
  ps->main.startSpeed = 0.f;
  ps->main.gravity = 0.f;
  ps->main.startSize = ps->main.endSize = 0.6f;
  ps->main.startColor = ps->main.endColor = {1.f, 1.f, 0.f, 1.f};
  ps->main.startLifetime = 0.1f;
  ps->burstCount = 1;
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), {255, 255, 0}), 3);
  for (int i = 0; i < 10; ++i) Draw();
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_LE(Distance(Pixel(Draw(), 45, 80), ToRgb(camera->skyTopColor)), 2);
}

// A mesh of lines draws its edges: a wire square shows on its outline and not at its middle.
TEST_F(GlTest, LineMeshDrawsItsEdgesOnly) {
  auto square = std::make_shared<engine::Mesh>();
  square->vertices = {{-0.5f, -0.5f, 0.f}, {-0.5f, 0.5f, 0.f}, {0.5f, 0.5f, 0.f}, {0.5f, -0.5f, 0.f}};
  square->triangles = {0, 1, 1, 2, 2, 3, 3, 0, 0, 9};  // the last line points past the vertices: dropped
  square->topology = engine::MeshTopology::Lines;
  AddBox({0.f, 0.f, 3.f}, kRed, "unlit", square);
  const engine::PixelImage img = Draw();
  EXPECT_LE(Distance(Pixel(img, 45, 80), ToRgb(camera->skyTopColor)), 2);
  const Vec3 edge = camera->WorldToScreenPoint({0.5f, 0.f, 3.f}, 90, 160);
  int red = 0;
  for (int dx = -2; dx <= 2; ++dx) red += Distance(Pixel(img, int(edge.x) + dx, int(edge.y)), ToRgb(kRed)) <= 40;
  EXPECT_GE(red, 1);
}

}  // namespace

// The same shaders build and draw on an OpenGL ES 3.0 context (only their first line changes).
TEST(GlesContext, ShadersBuildAndDraw) {
  engine::HeadlessGlContext es;
  std::string error;
  ASSERT_TRUE(es.Create(&error, true)) << "no OpenGL ES 3.0 context on the EGL surfaceless display: " << error;
  engine::LogCapture log;
  {
    engine::Scene scene;
    scene.screen.width = scene.screen.renderWidth = 90;
    scene.screen.height = scene.screen.renderHeight = 160;
    engine::Renderer::Options options;
    options.offscreenWindow = true;
    auto* renderer = scene.AddSystem(std::make_unique<engine::Renderer>(options));
    EXPECT_TRUE(renderer->IsGles());
    scene.CreateObject("cam")->AddComponent<engine::Camera>();
    int x = 0;
    for (const char* shader : {"lit", "jelly", "road", "unlit"}) {
      engine::GameObject* o = scene.CreateObject(shader);
      o->AddComponent<engine::MeshFilter>()->mesh = engine::MakeBox(Vec3(0.5f));
      auto* mr = o->AddComponent<engine::MeshRenderer>();
      mr->material().shader = shader;
      mr->material().color = kRed;
      o->transform().SetPosition({-1.2f + 0.8f * x++, 0.f, 5.f});
    }
    scene.Step(1.f / 60.f);
    const engine::PixelImage img = renderer->ReadWindow();
    for (const auto& object : scene.Objects()) {
      if (!object->GetComponent<engine::MeshRenderer>()) continue;
      const Vec3 s = engine::Camera::Main(scene)->WorldToScreenPoint(object->transform().Position(), 90, 160);
      const uint8_t* p = img.At(int(s.x), int(s.y));
      EXPECT_GT(p[0], p[2] + 60) << object->name;
    }
  }
  EXPECT_FALSE(log.Contains("Renderer:")) << "a shader failed to build under OpenGL ES";
  es.Release();
  std::string ignored;
  rendertest::SharedContext(&ignored).MakeCurrent();
}
