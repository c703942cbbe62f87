#pragma once
// The blob (the player's jelly) with its two slot sets and its merged surface, the jelly
// piece template it refills its slots with, and the pickup template of the road.
#include <vector>

#include "app/tuning.h"
#include "engine/core/scene.h"
#include "player/jelly.h"
#include "player/player.h"

namespace content {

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
