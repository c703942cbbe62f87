#pragma once
// The HUD's building blocks: placed and stretched UI objects, labels and fills, and the
// colours the screens share (each accent carries white text, and stands on the white cards,
// at 4.5:1 or more).
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace content {

inline const engine::Color kWhite{1.f, 1.f, 1.f, 1.f};
inline const engine::Color kInk{0.30f, 0.18f, 0.42f, 1.f};
inline const engine::Color kPink{1.f, 0.42f, 0.62f, 1.f};
inline const engine::Color kDeepPink{0.80f, 0.18f, 0.42f, 1.f};
inline const engine::Color kDeepViolet{0.42f, 0.30f, 0.85f, 1.f};
inline const engine::Color kPanel{1.f, 1.f, 1.f, 0.92f};
// Coins: dark enough on the white cards for 4.5:1.
inline const engine::Color kCoinInk{0.55f, 0.33f, 0.f, 1.f};

// A UI object under `parent`, anchored at `anchor` (fractions of the parent), with its pivot
// there too, moved by `position` and `size` in canvas units.
engine::GameObject* Element(engine::Scene& scene, engine::Transform* parent, const std::string& name,
                            engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
// A UI object that fills its parent.
engine::GameObject* Stretched(engine::Scene& scene, engine::Transform* parent, const std::string& name);
engine::Text* Label(engine::GameObject* go, const std::string& text, float size, const engine::Color& color,
                    engine::TextAnchor align = engine::TextAnchor::MiddleCenter);
engine::Image* Fill(engine::GameObject* go, const engine::Color& color, float corner = 0.f);

}  // namespace content
