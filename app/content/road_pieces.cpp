#include "app/content/road_pieces.h"

#include <memory>

#include "app/content/visuals.h"
#include "engine/physics/collider.h"
#include "engine/render/primitives.h"

using engine::Color;
using engine::Quat;
using engine::Scene;
using engine::Transform;
using engine::Vec3;

namespace content {

Quat PieceBaseRotation() { return engine::EulerDegrees(-90.f, 180.f, 0.f); }

namespace {

struct PieceSpec {
  const char* name;
  TypeSegment type;
  PieceShape shape;
};

// Builds the hierarchy of one piece: root (RoadSegment) / model frame / surface and points.
RoadSegment* BuildPiece(Scene& scene, const PieceSpec& spec, const std::shared_ptr<engine::Mesh>& surface,
                        const PieceGeometry& geometry) {
  engine::GameObject* root = scene.CreateObject(spec.name);
  auto* segment = root->AddComponent<RoadSegment>();
  segment->typeSegment = spec.type;
  segment->segmentT = &root->transform();

  // The model frame undoes the base rotation, so the model below it is authored with
  // x right, y up and z forward.
  engine::GameObject* model = scene.CreateObject("Model", &root->transform());
  model->transform().SetLocalRotation(glm::inverse(PieceBaseRotation()));
  segment->segmentMr.push_back(AddVisual(scene, &model->transform(), "Surface", surface, kRoadShader, Color{}));

  engine::GameObject* points = scene.CreateObject("Points", &model->transform());
  segment->parentPoints = &points->transform();
  for (size_t i = 1; i < geometry.path.size(); ++i) {
    engine::GameObject* p = scene.CreateObject("Point" + std::to_string(i), &points->transform());
    p->transform().SetLocalPosition(geometry.path[i]);
  }
  // The exit point carries the heading of the next piece, expressed against the base rotation.
  Transform* exit = points->transform().GetChild(points->transform().ChildCount() - 1);
  exit->SetLocalRotation(engine::EulerDegrees(0.f, geometry.exitYaw, 0.f) * PieceBaseRotation());
  return segment;
}

engine::Template<RoadSegment> PieceTemplate(const PieceSpec& spec, const RoadStyle& style) {
  auto geometry = std::make_shared<PieceGeometry>(BuildRoadPiece(spec.shape, style));
  auto surface = std::make_shared<engine::Mesh>(geometry->mesh);
  return [spec, geometry, surface](Scene& scene) { return BuildPiece(scene, spec, surface, *geometry); };
}

// The finish: a straight piece with an arch and the "Finish" trigger across the road.
//
// The blob stops at the trigger under the arch with the camera a few units behind it, so the
// crossbar stands high enough to be above the camera's view by then instead of lying across the
// HUD. The crossbar is deeper than the posts and overhangs them, so no face of a post lies in
// the plane of one of the crossbar's (coplanar faces flicker in the depth test).
engine::Template<RoadSegment> FinishTemplate(const PieceSpec& spec, const RoadStyle& style) {
  auto base = PieceTemplate(spec, style);
  constexpr float kPostWidth = 0.5f, kPostHeight = 6.f;
  constexpr float kBarHeight = 0.8f, kBarDepth = 0.7f, kBarOverhang = 0.2f;
  auto post = engine::MakeBox({kPostWidth, kPostHeight, kPostWidth});
  auto beam = engine::MakeBox({style.width + 2.f * (kPostWidth + kBarOverhang), kBarHeight, kBarDepth});
  // The line: a white stripe of two rows of squares with every other square in ink, so the
  // checker takes few draws.
  constexpr int kSquares = 6;
  const float square = style.width / static_cast<float>(kSquares);
  auto stripe = engine::MakeBox({style.width, 0.04f, 2.f * square});
  auto tile = engine::MakeBox({square, 0.05f, square});
  return [=](Scene& scene) {
    RoadSegment* segment = base(scene);
    Transform* model = segment->transform().GetChild(0);
    const float z = 8.f;
    const float x = style.width * 0.5f + kPostWidth * 0.5f;
    const Color arch{0.55f, 0.45f, 0.95f, 1.f};
    auto* l = AddVisual(scene, model, "ArchLeft", post, kRoadShader, arch);
    l->transform().SetLocalPosition({-x, kPostHeight * 0.5f, z});
    auto* r = AddVisual(scene, model, "ArchRight", post, kRoadShader, arch);
    r->transform().SetLocalPosition({x, kPostHeight * 0.5f, z});
    // The posts end inside the crossbar, at its middle.
    auto* top = AddVisual(scene, model, "ArchTop", beam, kRoadShader, Color{1.f, 0.85f, 0.35f, 1.f});
    top->transform().SetLocalPosition({0.f, kPostHeight, z});
    auto* line = AddVisual(scene, model, "FinishLine", stripe, kRoadShader, Color{1.f, 1.f, 1.f, 1.f});
    line->transform().SetLocalPosition({0.f, 0.02f, z});
    for (auto* mr : {l, r, top, line}) segment->segmentMr.push_back(mr);
    for (int row = 0; row < 2; ++row)
      for (int i = row; i < kSquares; i += 2) {
        auto* cell = AddVisual(scene, model, "FinishLine", tile, kRoadShader, Color{0.30f, 0.18f, 0.42f, 1.f});
        cell->transform().SetLocalPosition({-0.5f * style.width + square * (static_cast<float>(i) + 0.5f), 0.025f,
                                            z + square * (static_cast<float>(row) - 0.5f)});
        segment->segmentMr.push_back(cell);
      }

    engine::GameObject* trigger = scene.CreateObject("FinishTrigger", model);
    trigger->tag = "Finish";
    trigger->transform().SetLocalPosition({0.f, 1.5f, z});
    auto* box = trigger->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {style.width + 2.f, 3.f, 0.6f};
    return segment;
  };
}

}  // namespace

Segments MakeRoadSegments(const Tuning& tuning, const RoadStyle& style) {
  const float len = tuning.pieceLength;
  const float drop = tuning.downhillDrop;
  const float turnLength = len * 1.25f;
  Segments s;
  s.start = PieceTemplate({"Piece.Start", TypeSegment::Start, {PieceBend::Straight, len, 0.f, 3}}, style);
  s.finish = FinishTemplate({"Piece.Finish", TypeSegment::Finish, {PieceBend::Straight, 2.f * len, 0.f, 5}}, style);
  s.forward = PieceTemplate({"Piece.Forward", TypeSegment::Forwad, {PieceBend::Straight, len, 0.f, 3}}, style);
  s.forwardDown =
      PieceTemplate({"Piece.ForwardDown", TypeSegment::ForwardDown, {PieceBend::Straight, len, drop, 3}}, style);
  s.left = PieceTemplate({"Piece.Left", TypeSegment::Left, {PieceBend::Left, turnLength, 0.f, 9}}, style);
  s.LeftDown = PieceTemplate({"Piece.LeftDown", TypeSegment::LeftDown, {PieceBend::Left, turnLength, drop, 9}}, style);
  s.right = PieceTemplate({"Piece.Right", TypeSegment::Right, {PieceBend::Right, turnLength, 0.f, 9}}, style);
  s.rightDown =
      PieceTemplate({"Piece.RightDown", TypeSegment::RightDown, {PieceBend::Right, turnLength, drop, 9}}, style);
  return s;
}

}  // namespace content
