/*
 * Assembles the sculpting scene and a timed script that plays it. One ground object holds the
 * mesh, the modeling surface, the collider and the control that receives shots. Each gun is split
 * in three: a gun object and a held model under the camera, and a separate body in the world that
 * carries the brush to where it strikes. The returned struct holds raw pointers into the scene, so
 * it is of use only while those objects live.
 */
#include "demo/sculpt_scene.h"

#include "demo/demo_parts.h"
#include "engine/anim/animator.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "sculpt/sculpt_utils.h"

using engine::Color;
using engine::Key;
using engine::Vec3;

namespace {

// Where the brush bodies wait before the first shot.
const Vec3 kOutOfSight{0.f, -50.f, 0.f};

// A small model held in front of the camera that slides into view while its weapon is equipped.
engine::Animator* HeldModel(engine::Scene& scene, engine::Transform* camera, std::shared_ptr<engine::Mesh> mesh,
                            const Color& color) {
  engine::GameObject* holder = scene.CreateObject("Held", camera);
  // The animator goes on the holder and moves this child, so the slide is expressed in the
  // holder's space and the holder itself stays put under the camera.
  engine::GameObject* model = scene.CreateObject("Model", &holder->transform());
  model->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
  auto* look = model->AddComponent<engine::MeshRenderer>();
  look->material().color = color;
  const Vec3 shown{0.26f, -0.2f, 0.62f}, hidden{0.26f, -0.6f, 0.5f};
  model->transform().SetLocalPosition(hidden);
  auto* animator = holder->AddComponent<engine::Animator>();
  // An end of -1 stands for the state's own duration, so hiding takes 0.2 seconds and showing
  // 0.25. Hidden is added first, which makes it the default state.
  animator->AddState("Hidden", 0.2f).Move(model, shown, hidden, 0.f, -1.f, engine::Ease::Out);
  animator->AddState("Shown", 0.25f).Move(model, hidden, shown, 0.f, -1.f, engine::Ease::Out);
  animator->State("Hidden").AddTransition("Shown").If("EQUIP");
  animator->State("Shown").AddTransition("Hidden").IfNot("EQUIP");
  return animator;
}

// The outline of a brush shape, drawn where the brush last struck (a wireframe of the shape).
void Outline(engine::GameObject* o, std::shared_ptr<engine::Mesh> shape, const Color& color) {
  // The conversion changes the mesh in place, so the caller must pass one that nothing else draws
  // as a solid.
  Utils::ConvertMeshIntoWireFrame(*shape);
  o->AddComponent<engine::MeshFilter>()->mesh = std::move(shape);
  auto* look = o->AddComponent<engine::MeshRenderer>();
  look->material().shader = "unlit";
  look->material().color = color;
}

}  // namespace

SculptScene BuildSculptScene(engine::Scene& scene) {
  demo::AddSystems(scene);
  SculptScene s;

  engine::GameObject* ground = scene.CreateObject("Sculpture");
  ground->AddComponent<engine::MeshFilter>();
  auto* look = ground->AddComponent<engine::MeshRenderer>();
  look->material().color = {0.86f, 0.6f, 0.44f, 1.f};
  look->material().SetFloat("_Glossiness", 20.f);
  s.surface = ground->AddComponent<IncrementalModeling>();
  s.surface->fixedBounds = {Vec3(0.f), Vec3(6.f, 3.f, 6.f)};
  s.surface->gridSize = 0.15f;
  s.surface->meshCollider = ground->AddComponent<engine::MeshCollider>();

  // The starting clay: a slab and two hills, kept in the history like any later stroke.
  engine::GameObject* shaper = scene.CreateObject("Shaper");
  // One object positions all three strokes. It is moved between them and destroyed afterwards, so
  // a stroke has to take what it needs from the transform during the call.
  shaper->transform().SetPosition({0.f, -1.6f, 0.f});
  s.surface->AddBox(shaper->transform(), {5.6f, 1.f, 5.6f}, 1.f, 0.3f);
  shaper->transform().SetPosition({1.8f, -0.6f, 2.2f});
  s.surface->AddSphere(shaper->transform(), 1.9f, 1.f, 0.6f);
  shaper->transform().SetPosition({-2.6f, -0.8f, -1.2f});
  s.surface->AddSphere(shaper->transform(), 2.2f, 1.f, 0.6f);
  scene.Destroy(shaper);

  demo::Walker w = demo::MakeWalker(scene, {0.f, 0.4f, -4.2f}, 14.f);
  w.camera->skyTopColor = {0.36f, 0.6f, 0.92f, 1.f};
  w.camera->skyBottomColor = {0.9f, 0.93f, 0.98f, 1.f};
  auto* fp = w.body->AddComponent<FPControl2>();
  fp->myCamera = w.camera;
  fp->cc = w.cc;
  // Far below the default of 1 radian per pixel: 100 pixels of mouse travel turn the view 0.4
  // radians, about 23 degrees.
  fp->rotSpeed = 0.004f;
  s.walker = fp;

  // Shots look for this component from the hit object upward, so it shares the object that carries
  // the collider.
  s.dungeon = ground->AddComponent<DungeonControl2>();
  s.dungeon->myCamera = w.camera;
  s.dungeon->metaball = s.surface;
  s.dungeon->audioSource = ground->AddComponent<engine::AudioSource>();
  s.dungeon->audioSource->clip = engine::clips::Thump();

  engine::Transform* eye = &w.camera->transform();
  // One source at the camera serves both guns.
  auto* weaponSound = w.camera->gameObject().AddComponent<engine::AudioSource>();

  // Sphere gun: its body jumps to where the shot lands and the brush grows clay there.
  engine::GameObject* sphereBody = scene.CreateObject("SphereGunBody");
  sphereBody->transform().SetPosition(kOutOfSight);
  Outline(sphereBody, engine::MakeSphere(0.7f, 16, 8), {0.35f, 1.f, 0.45f, 1.f});
  auto* sphereBrush = sphereBody->AddComponent<IMBrushSphere>();
  // The same 0.7 as the outline mesh above; change them together or the drawn shape no longer
  // matches the brush.
  sphereBrush->radius = 0.7f;
  sphereBrush->fadeRadius = 0.25f;
  sphereBrush->im = s.surface;
  engine::GameObject* sphereGunObject = scene.CreateObject("SphereGun", eye);
  s.sphereGun = sphereGunObject->AddComponent<SphereGun>();
  s.sphereGun->weaponBody = sphereBody;
  s.sphereGun->brush = sphereBrush;
  s.sphereGun->animator = HeldModel(scene, eye, engine::MakeSphere(0.055f), {0.35f, 0.9f, 0.45f, 1.f});
  s.sphereGun->audioSource = weaponSound;
  s.sphereGun->equipAudio = engine::clips::Click();
  s.sphereGun->shotAudio = engine::clips::Pop();
  s.sphereGun->hitPS = demo::BurstEffect({0.95f, 0.75f, 0.55f, 1.f}, {0.8f, 0.5f, 0.35f, 0.f}, 30, 2.5f, false);

  // Tunnel gun: its body sits at the walker's eye facing the hit, the carving box reaching ahead.
  engine::GameObject* tunnelBody = scene.CreateObject("TunnelGunBody");
  tunnelBody->transform().SetPosition(kOutOfSight);
  engine::GameObject* tunnelTip = scene.CreateObject("TunnelBrush", &tunnelBody->transform());
  // The brush centre stays 3.2 units ahead of the body. Turning the body swings it onto the aim
  // line, so the reach of the dig does not depend on how far away the hit was.
  tunnelTip->transform().SetLocalPosition({0.f, 0.f, 3.2f});
  auto* tunnelBrush = tunnelTip->AddComponent<IMBrushBox>();
  tunnelBrush->extents = {0.55f, 0.55f, 2.8f};
  tunnelBrush->fadeRadius = 0.2f;
  // This flag is what makes the stroke dig; the sphere brush leaves it at its default.
  tunnelBrush->bSubtract = true;
  tunnelBrush->im = s.surface;
  engine::GameObject* tunnelGunObject = scene.CreateObject("TunnelGun", eye);
  s.tunnelGun = tunnelGunObject->AddComponent<TunnelGun>();
  s.tunnelGun->weaponBody = tunnelBody;
  s.tunnelGun->brush = tunnelBrush;
  s.tunnelGun->animator = HeldModel(scene, eye, engine::MakeBox({0.06f, 0.06f, 0.24f}), {0.95f, 0.4f, 0.35f, 1.f});
  s.tunnelGun->audioSource = weaponSound;
  s.tunnelGun->equipAudio = engine::clips::Chime();
  s.tunnelGun->shotAudio = engine::clips::Click();
  s.tunnelGun->hitPS = demo::BurstEffect({0.9f, 0.7f, 0.5f, 1.f}, {0.6f, 0.4f, 0.3f, 0.f}, 36, 3.f, false);
  s.tunnelGun->shootPS = demo::BurstEffect({0.6f, 0.85f, 1.f, 1.f}, {0.3f, 0.5f, 1.f, 0.f}, 40, 9.f, true);

  // Order matters: the walker's Start equips the first entry, so the list must be filled before
  // then, and Shift steps through it from there.
  fp->weapons = {s.sphereGun, s.tunnelGun};
  return s;
}

DemoScript SculptDemoScript() {
  DemoScript s;
  s.holds = {{Key::W, 0.2, 1.0}, {Key::A, 3.0, 3.5}, {Key::W, 5.2, 5.8}};
  // Each shot below falls outside these sweeps and the walking holds, so the view is at rest when
  // it fires: the first sweep ends at 1.5 and the first shot comes at 1.6.
  s.sweeps = {{1.1, 1.5, {-120.f, 0.f}}, {2.6, 3.0, {300.f, 30.f}}, {4.4, 4.8, {-150.f, -20.f}}};
  // The shift at 3.6 brings up the tunnel gun for the shots at 4.0 and 5.0; the one at 6.0 returns
  // to the sphere gun for the last shot.
  s.presses = {{Key::Space, 1.6}, {Key::Space, 2.0}, {Key::Space, 2.4},      {Key::LeftShift, 3.6},
               {Key::Space, 4.0}, {Key::Space, 5.0}, {Key::RightShift, 6.0}, {Key::Space, 6.3}};
  s.length = 7.0;
  return s;
}
