#pragma once
// Shows a metaball seed's error line ("MetaballError : ...") on the debug overlay, top left, in
// every frame in which the seed offers it.
class MetaballSeedBase;

namespace content {

void ShowMetaballErrorsOnOverlay(MetaballSeedBase& seed);

}  // namespace content
