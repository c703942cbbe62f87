// Contact reporting: which pairs fire, how often, in which order, and handlers that
// destroy or change things while the contacts of a step are being dispatched.
#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {

using Contacts = PhysicsScene;

TEST_F(Contacts, KinematicThroughStaticTriggerEntersOncePerVisit) {
  GameObject* gate = Box("gate", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* ball = Ball("ball", {-3, 0, 0}, 0.25f);
  Body(ball, true);
  Log(gate);
  Log(ball);
  auto sweep = [&](float from, float to) {
    for (int i = 0; i <= 40; ++i) {
      ball->transform().SetPosition({from + (to - from) * static_cast<float>(i) / 40.f, 0, 0});
      run.Frame();
    }
  };
  sweep(-3.f, 3.f);
  EXPECT_EQ(Count("gate>T:ball"), 1);
  EXPECT_EQ(Count("ball>T:gate"), 1);
  sweep(3.f, -3.f);
  EXPECT_EQ(Count("gate>T:ball"), 2);
  EXPECT_EQ(Count("ball>T:gate"), 2);
  EXPECT_EQ(lines.size(), 4u);
}

TEST_F(Contacts, KinematicTouchingStaticReportsCollisionToBoth) {
  GameObject* wall = Box("wall", {0, 0, 0}, {1, 2, 2});
  GameObject* piece = Ball("piece", {-2, 0, 0}, 0.3f);
  Body(piece, true);
  ContactLog* wallLog = Log(wall);
  ContactLog* pieceLog = Log(piece);
  run.Frames(3);
  EXPECT_TRUE(lines.empty());
  piece->transform().SetPosition({-0.7f, 0, 0});
  run.Frame();
  ASSERT_EQ(lines, (std::vector<std::string>{"wall>C:piece", "piece>C:wall"}));
  // Each side is told about the other, with the normal pointing toward itself.
  EXPECT_EQ(pieceLog->last.gameObject, wall);
  EXPECT_EQ(pieceLog->last.collider, wall->GetComponent<Collider>());
  EXPECT_LT(pieceLog->last.normal.x, -0.9f);
  EXPECT_GT(wallLog->last.normal.x, 0.9f);
  EXPECT_NEAR(pieceLog->last.point.x, -0.5f, 0.1f);
  run.Frames(5);  // staying in contact does not fire again
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_TRUE(world->AreTouching(*wall->GetComponent<Collider>(), *piece->GetComponent<Collider>()));
}

TEST_F(Contacts, WhichPairsAreReported) {
  struct Case {
    const char* name;
    bool aTrigger, aBody, bTrigger, bBody;
    bool reported;
  };
  const Case cases[] = {
      {"static solid pair (scene geometry)", false, false, false, false, false},
      {"static trigger on static solid", true, false, false, false, true},
      {"static trigger on static trigger", true, false, true, false, true},
      {"kinematic on static solid", false, true, false, false, true},
      {"kinematic on kinematic", false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    HeadlessRunner r(s, 0.02f);
    std::vector<std::string> got;
    auto make = [&](const char* name, float x, bool trigger, bool body) {
      GameObject* go = s.CreateObject(name);
      go->transform().SetPosition({x, 0, 0});
      go->AddComponent<BoxCollider>()->isTrigger = trigger;
      if (body) go->AddComponent<Rigidbody>()->isKinematic = true;
      go->AddComponent<ContactLog>()->lines = &got;
      return go;
    };
    make("a", 0.f, c.aTrigger, c.aBody);
    make("b", 0.9f, c.bTrigger, c.bBody);
    r.Frames(2);
    EXPECT_EQ(got.size(), c.reported ? 2u : 0u);
  }
}

TEST_F(Contacts, PairsEnteringInOneStepGoInCreationOrder) {
  GameObject* first = Box("first", {5, 0, 0}, {1, 1, 1}, true);
  GameObject* probe = Ball("probe", {0, 10, 0}, 0.2f);
  Body(probe, true);
  GameObject* second = Box("second", {5, 0, 0.3f}, {1, 1, 1}, true);
  GameObject* third = Box("third", {5, 0, -0.3f}, {1, 1, 1}, true);
  for (GameObject* go : {third, probe, first, second}) Log(go);
  run.Frame();
  probe->transform().SetPosition({5, 0, 0});
  run.Frame();
  // The three static triggers overlap each other from the start; the probe arrives later.
  EXPECT_EQ(lines, (std::vector<std::string>{"first>T:second", "second>T:first", "first>T:third", "third>T:first",
                                             "second>T:third", "third>T:second", "first>T:probe", "probe>T:first",
                                             "probe>T:second", "second>T:probe", "probe>T:third", "third>T:probe"}));
}

// Destroys the other object when touched, and says so.
class Eater : public Component {
 public:
  std::vector<std::string>* lines = nullptr;
  void OnTriggerEnter(Collider& other) override {
    lines->push_back(gameObject().name + " eats " + other.gameObject().name);
    scene().Destroy(&other.gameObject());
  }
};

TEST_F(Contacts, HandlerDestroyingTheOtherSideSkipsItsHooks) {
  GameObject* eater = Box("eater", {0, 0, 0}, {1, 1, 1}, true);
  eater->AddComponent<Eater>()->lines = &lines;
  Log(eater);
  GameObject* a = Ball("a", {0, 0, 0}, 0.2f);
  Body(a, true);
  Log(a);
  GameObject* b = Ball("b", {0, 0.1f, 0}, 0.2f);
  Body(b, true);
  Log(b);
  run.Frame();
  // The eater's own later components still see nothing of a destroyed partner; a and b
  // get no hooks, and their pair with each other is dropped too.
  EXPECT_EQ(lines, (std::vector<std::string>{"eater eats a", "eater eats b"}));
  EXPECT_EQ(scene.Find("a"), nullptr);
  RaycastHit hit;
  EXPECT_TRUE(world->Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "eater");
}

TEST_F(Contacts, ImmediateDestructionInsideAHandlerIsSafe) {
  scene.playing = false;
  GameObject* eater = Box("eater", {0, 0, 0}, {1, 1, 1}, true);
  eater->AddComponent<Eater>()->lines = &lines;
  const char* names[] = {"p0", "p1", "p2"};
  for (int i = 0; i < 3; ++i) Body(Ball(names[i], {0, 0.1f * static_cast<float>(i), 0}, 0.2f), true);
  run.Frame();
  EXPECT_EQ(lines, (std::vector<std::string>{"eater eats p0", "eater eats p1", "eater eats p2"}));
  EXPECT_EQ(scene.Objects().size(), 1u);
}

TEST_F(Contacts, InactiveAndDisabledTakePartInNothing) {
  GameObject* zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* ball = Ball("ball", {0, 0, 0}, 0.2f);
  Body(ball, true);
  Log(ball);
  zone->SetActive(false);
  run.Frames(2);
  EXPECT_TRUE(lines.empty());
  RaycastHit hit;
  EXPECT_FALSE(world->Raycast({0, 5, 0}, {0, -1, 0}, hit, 4.5f));
  zone->SetActive(true);
  run.Frame();
  EXPECT_EQ(lines, (std::vector<std::string>{"ball>T:zone"}));
  // Switching the collider off ends the pair; switching it on again is a new enter.
  zone->GetComponent<Collider>()->enabled = false;
  run.Frame();
  zone->GetComponent<Collider>()->enabled = true;
  run.Frame();
  EXPECT_EQ(Count("ball>T:zone"), 2);
}

TEST_F(Contacts, ChildCollidersOfOneBodyDoNotPairButMeetOthers) {
  // A blob: a kinematic body with a trigger, and a child piece with its own kinematic body.
  GameObject* blob = Ball("blob", {0, 0, 0}, 1.f);
  blob->GetComponent<Collider>()->isTrigger = true;
  Body(blob, true);
  GameObject* blobPart = scene.CreateObject("part", &blob->transform());
  blobPart->AddComponent<SphereCollider>()->radius = 0.5f;
  GameObject* piece = scene.CreateObject("piece", &blob->transform());
  piece->transform().SetLocalPosition({0.8f, 0, 0});
  piece->AddComponent<SphereCollider>()->radius = 0.3f;
  Body(piece, true);
  GameObject* obstacle = Box("obstacle", {5, 0, 0}, {1, 3, 3});
  for (GameObject* go : {blob, blobPart, piece, obstacle}) Log(go);
  run.Frame();
  EXPECT_EQ(Count("piece>T:blob"), 1);
  EXPECT_EQ(Count("blob>T:part"), 0);  // same body
  lines.clear();
  // The blob moves; the child piece follows and hits the static obstacle.
  blob->transform().SetPosition({3.8f, 0, 0});
  run.Frame();
  EXPECT_EQ(Count("piece>C:obstacle"), 1);
  EXPECT_EQ(Count("obstacle>C:piece"), 1);
}

TEST_F(Contacts, ShapeChangesAreTakenUpWithoutRefiring) {
  GameObject* zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* ball = Ball("ball", {2, 0, 0}, 0.2f);
  Body(ball, true);
  Log(ball);
  run.Frame();
  EXPECT_TRUE(lines.empty());
  zone->GetComponent<BoxCollider>()->size = {5, 1, 1};
  run.Frame();
  EXPECT_EQ(lines, (std::vector<std::string>{"ball>T:zone"}));
  zone->GetComponent<BoxCollider>()->size = {5, 2, 1};
  run.Frames(2);
  EXPECT_EQ(lines.size(), 1u);
  zone->transform().SetLocalScale({0.1f, 1, 1});  // scale shrinks the box away from the ball
  run.Frame();
  zone->transform().SetLocalScale({1, 1, 1});
  run.Frame();
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(Contacts, FrozenDynamicPieceOnAMovingBlobHitsAStaticObstacle) {
  GameObject* blob = scene.CreateObject("blob");
  GameObject* piece = Ball("piece", {0, 0, 0}, 0.3f);
  piece->transform().SetParent(&blob->transform(), false);
  Rigidbody* rb = Body(piece, false);
  rb->constraints = RigidbodyConstraints::FreezeAll;
  GameObject* obstacle = Box("obstacle", {0, 0, 3}, {1, 1, 1});
  obstacle->tag = "Enemy";
  Log(piece);
  for (int i = 1; i <= 25; ++i) {
    blob->transform().SetPosition({0, 0, 0.1f * static_cast<float>(i)});
    run.Frame();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"piece>C:obstacle"}));
  // Frozen, it was carried into the obstacle rather than pushed back.
  EXPECT_NEAR(piece->transform().Position().z, 2.5f, 1e-4f);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(Contacts, IgnoredLayersNeitherTouchNorPush) {
  world->IgnoreLayerCollision(1, 1);
  world->IgnoreLayerCollision(1, 2);
  world->IgnoreLayerCollision(2, 1, false);  // the last word counts, and it is the same both ways
  world->IgnoreLayerCollision(3, 3);
  struct Case {
    const char* name;
    int aLayer, bLayer;
    bool reported;
  };
  const Case cases[] = {
      {"default layers", 0, 0, true},
      {"one layer ignoring itself", 1, 1, false},
      {"a pair ignored, then met again", 2, 1, true},
      {"an ignored layer against the default", 1, 0, true},
      {"a trigger on an ignored pair", 3, 3, false},
  };
  float x = 0.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    GameObject* a = Box("a", {x, 0, 0}, {1, 1, 1}, c.aLayer == 3);
    GameObject* b = Box("b", {x + 5.f, 0, 0}, {1, 1, 1});
    a->GetComponent<Collider>()->layer = c.aLayer;
    b->GetComponent<Collider>()->layer = c.bLayer;
    Body(a, true);
    Body(b, true);
    Log(a);
    Log(b);
    run.Frame();
    b->transform().SetPosition({x + 0.9f, 0, 0});
    run.Frame();
    EXPECT_EQ(lines.size(), c.reported ? 2u : 0u);
    x += 20.f;
  }

  // A ball falling onto a floor of a layer it ignores goes through it, and is still found by a ray.
  GameObject* floor = Box("floor", {100, 0, 0}, {4, 0.2f, 4});
  floor->GetComponent<Collider>()->layer = 1;
  GameObject* ball = Ball("ball", {100, 1, 0}, 0.25f);
  ball->GetComponent<Collider>()->layer = 1;
  Body(ball, false);
  run.Frames(60);
  EXPECT_LT(ball->transform().Position().y, -1.f);
  RaycastHit hit;
  ASSERT_TRUE(world->Raycast({100, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
}

TEST_F(Contacts, ALayerChangeOrANewRuleEndsOrStartsAPairAtTheNextStep) {
  GameObject* a = Box("a", {0, 0, 0}, {1, 1, 1});
  GameObject* b = Box("b", {0.9f, 0, 0}, {1, 1, 1});
  Body(a, true);
  Body(b, true);
  Log(a);
  Collider& ca = *a->GetComponent<Collider>();
  Collider& cb = *b->GetComponent<Collider>();
  run.Frame();
  EXPECT_EQ(lines, (std::vector<std::string>{"a>C:b"}));
  EXPECT_TRUE(world->AreTouching(ca, cb));
  // Moved onto a layer that ignores the other's, the pair ends; a rule lifted, it fires again.
  world->IgnoreLayerCollision(0, 4);
  ca.layer = 4;
  run.Frame();
  EXPECT_FALSE(world->AreTouching(ca, cb));
  world->IgnoreLayerCollision(0, 4, false);
  run.Frame();
  EXPECT_TRUE(world->AreTouching(ca, cb));
  EXPECT_EQ(Count("a>C:b"), 2);
  // A rule set while the pair touches ends it too.
  world->IgnoreLayerCollision(4, 0);
  run.Frame();
  EXPECT_FALSE(world->AreTouching(ca, cb));

  // Layers out of range are refused with a message; a collider on one meets every layer.
  LogCapture logged;
  world->IgnoreLayerCollision(0, kLayerCount);
  world->IgnoreLayerCollision(-1, 0);
  EXPECT_TRUE(world->LayersCollide(0, 0));
  ca.layer = 40;
  run.Frame();
  EXPECT_TRUE(world->AreTouching(ca, cb));
  const auto count = [&logged](const std::string& text) {
    int n = 0;
    for (const std::string& line : logged.Lines()) n += line.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("layers go from 0 to 31"), 2);
  EXPECT_EQ(count("is on layer 40, outside 0 to 31"), 1);
}

}  // namespace physics_test
