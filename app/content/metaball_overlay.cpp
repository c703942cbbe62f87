/*
 * Subscribes a lambda that captures nothing, so each line the seed sends goes straight to the
 * overlay singleton.
 */
#include "app/content/metaball_overlay.h"

#include <string>

#include "engine/ui/overlay.h"
#include "metaball/scene/metaball_seed.h"

namespace content {

void ShowMetaballErrorsOnOverlay(MetaballSeedBase& seed) {
  seed.errorLine.Add([](const std::string& line) {
    engine::Overlay::Instance().Label(engine::Vec2{10.f, 10.f}, line);
  });
}

}  // namespace content
