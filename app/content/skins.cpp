/*
 * Holds the fixed list of skins and puts a chosen one on the player's blob. The shop builds its
 * rows from the same list, and a skin is looked up by its name. Applying one changes the shared
 * surface material, the palette for pieces and the colours of the pieces already attached.
 */
#include "app/content/skins.h"

#include "app/content/blob.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "metaball/scene/metaball_seed.h"
#include "player/player.h"

namespace content {

const std::vector<Skin>& Skins() {
  // Built once on the first call and kept until the program ends, so references to its skins stay
  // valid. The free skin must stay first, as the lookup falls back to it. Entries that stop after
  // the rim colour take the default rim power and glossiness.
  static const std::vector<Skin> skins{
      {"strawberry",
       "Strawberry",
       0,
       {{1.f, 0.42f, 0.62f, 1.f},
        {1.f, 0.58f, 0.40f, 1.f},
        {0.98f, 0.36f, 0.52f, 1.f},
        {1.f, 0.50f, 0.70f, 1.f},
        {0.95f, 0.45f, 0.45f, 1.f}},
       {1.f, 0.9f, 0.95f, 1.f}},
      {"mint",
       "Mint",
       60,
       {{0.38f, 0.9f, 0.72f, 1.f}, {0.55f, 0.95f, 0.8f, 1.f}, {0.3f, 0.8f, 0.75f, 1.f}, {0.6f, 1.f, 0.7f, 1.f}},
       {0.9f, 1.f, 0.97f, 1.f},
       2.2f,
       64.f},
      {"lemon",
       "Lemon",
       120,
       {{1.f, 0.86f, 0.25f, 1.f}, {1.f, 0.72f, 0.2f, 1.f}, {1.f, 0.93f, 0.45f, 1.f}, {0.98f, 0.8f, 0.35f, 1.f}},
       {1.f, 1.f, 0.85f, 1.f},
       3.f,
       32.f},
      {"grape",
       "Grape",
       200,
       {{0.62f, 0.42f, 0.95f, 1.f}, {0.75f, 0.5f, 1.f, 1.f}, {0.52f, 0.36f, 0.85f, 1.f}, {0.85f, 0.6f, 1.f, 1.f}},
       {0.95f, 0.85f, 1.f, 1.f},
       1.8f,
       90.f},
      {"ocean",
       "Ocean",
       320,
       {{0.3f, 0.65f, 1.f, 1.f}, {0.4f, 0.8f, 1.f, 1.f}, {0.25f, 0.55f, 0.95f, 1.f}, {0.5f, 0.9f, 0.95f, 1.f}},
       {0.85f, 0.95f, 1.f, 1.f},
       1.6f,
       120.f},
      {"rainbow",
       "Rainbow",
       500,
       {{1.f, 0.4f, 0.45f, 1.f},
        {1.f, 0.7f, 0.3f, 1.f},
        {1.f, 0.92f, 0.35f, 1.f},
        {0.45f, 0.9f, 0.5f, 1.f},
        {0.4f, 0.7f, 1.f, 1.f},
        {0.7f, 0.5f, 1.f, 1.f}},
       {1.f, 1.f, 1.f, 1.f},
       1.4f,
       140.f},
  };
  return skins;
}

const Skin& SkinNamed(const std::string& name) {
  for (const Skin& s : Skins())
    if (s.name == name) return s;
  return Skins().front();
}

void ApplySkin(const Skin& skin, Player& player, engine::Material& surface) {
  SetPiecePalette(skin.palette);
  surface.SetColor("_RimColor", skin.rim);
  surface.SetFloat("_RimPower", skin.rimPower);
  surface.SetFloat("_Glossiness", skin.glossiness);
  int i = 0;
  // Only live pieces advance the counter, so dead references leave no gap in the colour order.
  for (const engine::Ref<Jelly>& ref : player.gameJelly) {
    Jelly* piece = ref.Get();
    if (!piece) continue;
    // Colours repeat when pieces outnumber them: with a palette of five, the sixth live piece has
    // index 5, and 5 % 5 = 0 gives the first colour again. The palette must not be empty, or the
    // remainder would divide by zero.
    const engine::Color c = skin.palette[static_cast<size_t>(i++) % skin.palette.size()];
    if (piece->jellyMr) piece->jellyMr->material().color = c;
    // The piece's colour is held in two places, its mesh material and its metaball node, and both
    // must agree. A metaball of another type is skipped.
    if (auto* node = dynamic_cast<MetaballNode*>(piece->metaball)) node->baseColor = c;
  }
}

}  // namespace content
