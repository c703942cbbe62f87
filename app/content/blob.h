#pragma once
// The blob (the player's jelly) with its two slot sets and its merged surface, the jelly
// piece template it refills its slots with, and the pickup template of the road.
#include <vector>

#include "app/tuning.h"
#include "engine/core/scene.h"
#include "player/jelly.h"
#include "player/player.h"

namespace content {

// Where a slot set's pieces sit in the blob's model space: layers of four slots at the corners
// of a square of half-width `spread` around the vertical axis, the top layer holding `topCount`
// slots (2: a diagonal pair closer in). The pieces are packed tighter than their balls are wide,
// so that the merged surface stays one round body with any of its pieces missing.
struct SlotSetLayout {
  std::vector<float> layers;  // heights, bottom first
  int topCount = 4;
  float spread = 0.2f;
};
extern const SlotSetLayout kBlobSlotLayout;
extern const SlotSetLayout kJellySlotLayout;
// The slots' local positions in slot order: layer by layer, corners in turn.
std::vector<engine::Vec3> SlotPlaces(const SlotSetLayout& layout);
// Edge of a piece's collision box: the pieces' boxes span 0.4 from the axis and 0 to 0.9 in
// blob mode, 0.5 and 0 to 1 in jelly mode, close to the drawn surface, so that a piece is lost
// where the blob visibly touches.
constexpr float kPieceBoxSize = 0.54f;

// Collision layers of the blob's parts. Pieces on the blob (or flying to it) and pickups on the
// road are frozen in place and only need to meet obstacles, gates and the blob's trigger, so the
// physics world skips their contacts with each other and the blob's trigger skips the pieces it
// carries. A piece that dies goes back to the default layer and meets everything.
constexpr int kPieceLayer = 1;
constexpr int kPickupLayer = 2;
constexpr int kBlobLayer = 3;

// Piece colours: the blob is tinted piece by piece, the merged surface blends them.
engine::Color PieceColor(int index);
// The colours pieces made from now on cycle through (the chosen skin's); an empty list keeps them.
void SetPiecePalette(const std::vector<engine::Color>& colors);

// A piece of the blob: hidden mesh (the merged surface draws it), frozen body, metaball node.
engine::Template<Jelly> MakePieceTemplate(const Tuning& tuning, engine::Transform* deadParent);
// A pickup lying on the road: the same piece, drawn on its own until it joins the blob.
engine::Template<JellyBase> MakePickupTemplate(const Tuning& tuning, engine::Transform* deadParent);

// Builds the blob under `parent`: Player with its trigger "Player", slots, surface seed.
// The caller sets the scene references (camera rig, animators of the HUD, progress bar).
// Throws engine::Error naming the slot when the slot sets break their layout rules.
Player* BuildBlob(engine::Scene& scene, const Tuning& tuning, engine::Transform* deadParent);

}  // namespace content
