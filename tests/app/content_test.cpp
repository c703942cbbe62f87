// The shipped content: the blob's slot sets keep the layout rules, a caught pickup becomes a
// plain piece, frozen pieces skip each other's contacts, the HUD's frame-rate label is filled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/content/blob.h"
#include "app/content/hud.h"
#include "app/content/road_pieces.h"
#include "app/scene/hud_status.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/core/error.h"
#include "engine/core/headless.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "player/slot_layout.h"

namespace {

// Builds small scenes and checks them in three ways. For slot layouts, Slots makes a valid pair of
// sets, each case breaks it, and Refusal turns the thrown error into text to search. The physics
// and frame-rate tests step their scene with a fixed-step HeadlessRunner, since their results
// appear only after frames have run. The arch test needs no stepping: BoxOf turns meshes into
// world boxes whose faces are compared. Each test owns its scene, so none depends on another.
struct Slots {
  engine::Scene scene;
  std::vector<Slot*> a, b;
  // Links parent and child both ways and appends to the set, so creation order is the index that
  // refusals report. A parent has to be made before its children.
  Slot* Make(std::vector<Slot*>& set, const std::string& name, Slot* parent = nullptr) {
    auto* go = scene.CreateObject(name);
    auto* slot = go->AddComponent<Slot>();
    slot->slotT = &go->transform();
    if (parent) {
      slot->parentSlot = parent;
      parent->childSlot.push_back(slot);
    }
    set.push_back(slot);
    return slot;
  }
  // Two roots and two slots growing from them, in each set.
  Slots() {
    for (auto* set : {&a, &b}) {
      const std::string p = set == &a ? "a" : "b";
      // Both roots come first, so the first child stands at index 2 with two slots before it and
      // its parent already passed.
      Slot* r0 = Make(*set, p + "0");
      Slot* r1 = Make(*set, p + "1");
      Make(*set, p + "2", r0);
      Make(*set, p + "3", r1);
    }
  }
};

std::string Refusal(Slots& s) {
  try {
    CheckSlotLayout(s.a, s.b);
  } catch (const engine::Error& e) {
    return e.what();
  }
  // An empty string means the layout was accepted. Only engine::Error is caught; another exception
  // fails the calling test.
  return "";
}

}  // namespace

TEST(BlobSlots, TheShippedSetsKeepTheLayoutRules) {
  engine::Scene scene;
  engine::PhysicsWorld::Of(scene);
  Player* player = nullptr;
  ASSERT_NO_THROW(player = content::BuildBlob(scene, Tuning{}, nullptr));
  EXPECT_EQ(player->blobSlots.size(), player->jellySlots.size());
  EXPECT_NO_THROW(CheckSlotLayout(player->blobSlots, player->jellySlots));
  // A full blob at volume 1: as many pieces as slots.
  EXPECT_NEAR(static_cast<float>(player->blobSlots.size()) * Tuning{}.pieceVolume, 1.f, 1e-5f);
}

TEST(BlobSlots, ABrokenLayoutIsRefusedNamingTheSlot) {
  struct Case {
    const char* what;
    std::function<void(Slots&)> breakIt;
    const char* message;
  };
  const Case cases[] = {
      {"fewer jelly slots", [](Slots& s) { s.b.pop_back(); }, "\"a3\" (index 3 of the blob set) has no counterpart"},
      {"more jelly slots", [](Slots& s) { s.Make(s.b, "b4"); }, "\"b4\" (index 4 of the jelly set)"},
      {"parent in the other set",
       [](Slots& s) {
         // Without this a0 would still list a2, whose parent is now b0, and that mismatch could be
         // reported instead.
         s.a[0]->childSlot.clear();
         s.a[2]->parentSlot = s.b[0];
       },
       "\"a2\" (index 2 of the blob set) grows from \"b0\", which is not in the same set"},
      {"parent after its child", [](Slots& s) { std::swap(s.a[0], s.a[2]); },
       "\"a2\" (index 0 of the blob set) grows from \"a0\", which the refill reaches only after it"},
      {"no room for the refill's look back",
       [](Slots& s) {
         // At index 1 only a0 stands before a1, one slot short. The link is made in both
         // directions so that the child list agrees with it.
         s.a[1]->parentSlot = s.a[0];
         s.a[0]->childSlot.push_back(s.a[1]);
       },
       "\"a1\" (index 1 of the blob set) has a parent but not the two slots before it"},
      {"child list out of step", [](Slots& s) { s.a[1]->childSlot.push_back(s.a[2]); },
       "\"a1\" (index 1 of the blob set) lists \"a2\""},
      {"slot in both sets", [](Slots& s) { s.b[3] = s.a[3]; }, "\"a3\" (index 3 of the blob set) belongs to both sets"},
      {"no transform", [](Slots& s) { s.b[1]->slotT = nullptr; }, "\"b1\" (index 1 of the jelly set) has no transform"},
  };
  {
    // The unbroken sets must pass, or the refusals below would prove nothing about the single
    // change each case makes.
    Slots fine;
    EXPECT_EQ(Refusal(fine), "");
  }
  for (const Case& c : cases) {
    Slots s;
    c.breakIt(s);
    // An accepted layout gives an empty string, where find returns npos, so a missing refusal
    // fails here too.
    EXPECT_NE(Refusal(s).find(c.message), std::string::npos) << c.what << ": " << Refusal(s);
  }
}

TEST(Pickup, ACaughtPickupStopsTurningAndLosesItsCatchSphere) {
  engine::Scene scene;
  engine::PhysicsWorld::Of(scene);
  engine::HeadlessRunner run(scene, 0.02f);
  Player* player = content::BuildBlob(scene, Tuning{}, nullptr);
  auto* pickup = static_cast<Jelly*>(content::MakePickupTemplate(Tuning{}, nullptr)(scene));
  // The pickup reaches the player only through this callback, which the test has to connect
  // itself.
  pickup->onCreate.Add([player](Jelly* j) { player->AddJelly(j); });
  pickup->transform().SetPosition({0.f, 0.5f, 3.f});
  run.Frames(3);
  const engine::Quat turning = pickup->transform().Rotation();
  run.Frames(3);
  // The dot product of two unit quaternions is the cosine of half the angle between them, and abs
  // is needed because q and -q are the same turn. A gap of 1e-5 is about half a degree.
  ASSERT_GT((1.f - std::abs(glm::dot(pickup->transform().Rotation(), turning))), 1e-5f) << "a pickup on the road turns";

  player->transform().SetPosition({0.f, 0.f, 3.f});  // the blob runs into it
  run.Frame();
  engine::SphereCollider* sphere = pickup->gameObject().GetComponent<engine::SphereCollider>();
  ASSERT_NE(sphere, nullptr);
  EXPECT_FALSE(sphere->IsActiveAndEnabled());
  // Taken after the frame of the catch, so turning done before it does not count. The limit below,
  // 1e-6, allows about 0.16 degrees.
  const engine::Quat caught = pickup->transform().Rotation();
  run.Frames(5);
  EXPECT_LT((1.f - std::abs(glm::dot(pickup->transform().Rotation(), caught))), 1e-6f);
}

TEST(Pickup, FrozenPiecesAndPickupsSkipEachOtherUntilAPieceDies) {
  engine::Scene scene;
  auto& world = engine::PhysicsWorld::Of(scene);
  engine::HeadlessRunner run(scene, 0.02f);
  Player* player = content::BuildBlob(scene, Tuning{}, nullptr);
  player->Initialize({{0.f, 0.f, 0.f}, {0.f, 0.f, 100.f}});
  const auto pickupTemplate = content::MakePickupTemplate(Tuning{}, nullptr);
  Jelly* pickups[2];
  for (int i = 0; i < 2; ++i) {
    pickups[i] = static_cast<Jelly*>(pickupTemplate(scene));
    // Twenty units beside the blob's straight path, so it does not catch them, and 0.3 apart, so
    // their boxes overlap.
    pickups[i]->transform().SetPosition({20.f + 0.3f * static_cast<float>(i), 0.5f, 50.f});
  }
  run.Frames(30);
  auto box = [](Jelly* j) -> engine::Collider& { return *j->gameObject().GetComponent<engine::BoxCollider>(); };
  engine::Collider& trigger = *player->gameObject().GetComponent<engine::BoxCollider>();
  std::vector<Jelly*> seated;
  // Copied before a piece dies, so the later checks do not depend on what Dead() does to
  // gameJelly. References that give null are skipped.
  for (auto& ref : player->gameJelly)
    if (Jelly* j = ref.Get()) seated.push_back(j);
  ASSERT_GE(seated.size(), 4u);
  // The seated pieces' boxes overlap each other and the blob's trigger, and two pickups lie
  // on top of each other: none of these pairs is a contact.
  for (Jelly* a : seated) {
    EXPECT_FALSE(world.AreTouching(box(a), trigger));
    for (Jelly* b : seated) EXPECT_FALSE(world.AreTouching(box(a), box(b)));
  }
  EXPECT_FALSE(world.AreTouching(box(pickups[0]), box(pickups[1])));
  // A piece that dies meets everything again: the pieces it falls past and the blob's trigger.
  Jelly* dead = seated.front();
  dead->Dead();
  // Contacts are read after a step, so the death needs one frame to show.
  run.Frame();
  EXPECT_TRUE(world.AreTouching(box(dead), trigger));
  int touched = 0;
  // The dead piece is left out of its own count. One touched neighbour is enough, as it need not
  // overlap them all.
  for (Jelly* b : seated) touched += b != dead && world.AreTouching(box(dead), box(b));
  EXPECT_GT(touched, 0);
}

// The browser build carries the UI font cut to the printable ASCII characters: every text
// the HUD can show must keep to them (and to line breaks), or its letters go missing there.
TEST(Hud, EveryTextKeepsToTheCharactersOfTheShippedFont) {
  engine::Scene scene;
  scene.AddSystem(std::make_unique<engine::UiSystem>());
  content::Hud hud;
  content::BuildHud(scene, hud);
  // These texts are added by hand because the loop below sees only what the labels hold right
  // after BuildHud.
  std::vector<std::string> texts = {HudStatus::FiguresText({12, 3, 4, 5}), HudStatus::kDamagedRecordNotice};
  for (const auto& object : scene.Objects())
    if (const auto* text = object->GetComponent<engine::Text>()) texts.push_back(text->text);
  // Bytes of a multi-byte character fail whether char is signed or not: they are either negative
  // or above 0x7e.
  for (const std::string& text : texts)
    for (const char c : text)
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e))
          << "\"" << text << "\" has a character outside printable ASCII";
}

TEST(Hud, TheFrameRateLabelShowsTheFramesOfEachSecond) {
  engine::Scene scene;
  scene.AddSystem(std::make_unique<engine::UiSystem>());
  content::Hud hud;
  content::BuildHud(scene, hud);
  ASSERT_NE(hud.fpsText, nullptr);
  EXPECT_FALSE(hud.fpsText->gameObject().ActiveSelf()) << "shown only when asked";
  hud.fpsText->gameObject().SetActive(true);
  engine::HeadlessRunner run(scene, 1.f / 50.f);
  // 55 frames at 50 a second make 1.1 s, just past the first full second.
  run.Frames(55);
  // Must stop the test here, as stoi throws on an empty string.
  ASSERT_FALSE(hud.fpsText->text.empty());
  EXPECT_NEAR(std::stoi(hud.fpsText->text), 50, 2);
}

namespace {

struct WorldBox {
  // Starts inside out so that the first corner replaces both ends. Starting from zero would pull
  // the world origin into the box.
  engine::Vec3 min{1e9f}, max{-1e9f};
};

// The world-space box around a visual's mesh.
WorldBox BoxOf(const engine::Transform& t) {
  WorldBox box;
  const auto* filter = t.gameObject().GetComponent<engine::MeshFilter>();
  const engine::Bounds b = filter->mesh->bounds;
  for (int corner = 0; corner < 8; ++corner) {
    // Each bit of corner picks a side on one axis: 5 is binary 101, so +x, -y, +z. All eight are
    // needed because a rotation can make any of them the outermost.
    const engine::Vec3 local =
        b.center + engine::Vec3{corner & 1 ? 1.f : -1.f, corner & 2 ? 1.f : -1.f, corner & 4 ? 1.f : -1.f} * b.extents;
    const engine::Vec3 w = t.TransformPoint(local);
    box.min = glm::min(box.min, w);
    box.max = glm::max(box.max, w);
  }
  return box;
}

}  // namespace

TEST(FinishArch, NoFaceOfAPostLiesInAPlaneOfTheCrossbar) {
  // Coplanar faces of overlapping boxes flicker in the depth test.
  engine::Scene scene;
  RoadSegment* finish = content::MakeRoadSegments(Tuning{}).finish(scene);
  engine::Transform* model = finish->transform().GetChild(0);
  const engine::Transform* top = model->Find("ArchTop");
  ASSERT_NE(top, nullptr);
  const WorldBox bar = BoxOf(*top);
  for (const char* name : {"ArchLeft", "ArchRight"}) {
    const engine::Transform* post = model->Find(name);
    ASSERT_NE(post, nullptr) << name;
    const WorldBox p = BoxOf(*post);
    for (int axis = 0; axis < 3; ++axis) {
      // With the next check this proves overlap on each axis. A post standing clear of the bar
      // would otherwise pass the gap test without meaning anything.
      ASSERT_LE(p.min[axis], bar.max[axis]) << name << ": the post reaches into the crossbar";
      ASSERT_GE(p.max[axis], bar.min[axis]) << name << ": the post reaches into the crossbar";
      // Compares both post faces with both bar faces, four pairs an axis. Tops at 3.0 and 3.2 pass
      // with a gap of 0.2; equal heights give 0 and fail.
      for (float a : {p.min[axis], p.max[axis]})
        for (float b : {bar.min[axis], bar.max[axis]})
          EXPECT_GT(std::abs(a - b), 0.01f) << name << ": a face on axis " << axis << " at " << a;
    }
  }
}
