/*
 * Sets a component's members from a Tuning. Each CopyTuning overload expands the whole table
 * through CopyAll, and CopyIfOnto picks out at compile time the rows placed Onto that exact class.
 * Rows placed with StartOf or Read leave the component untouched.
 */
#include "app/tuning_copy.h"

#include "app/tuning_places.h"
#include "game/game_logic.h"
#include "level/enemy_frame.h"
#include "level/generate_level.h"
#include "player/jelly.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

namespace {

using namespace tuning_place;

template <class Component, class Value, class Place>
void CopyIfOnto(Component& component, [[maybe_unused]] const Value& value, [[maybe_unused]] const Place& place) {
  // The two conditions stay nested: ReadBy has no Component type, so naming Place::Component for
  // such a row would not compile.
  if constexpr (IsOnto<Place>::value) {
    if constexpr (std::is_same_v<typename Place::Component, Component>) {
      // Without this, an int row placed on a float member would convert silently.
      static_assert(std::is_same_v<std::remove_reference_t<decltype(component.*(place.member))>, Value>,
                    "a tuning value and the member it goes onto have one type");
      component.*(place.member) = value;
    }
  }
}

template <class Component>
void CopyAll(const Tuning& tuning, Component& component) {
#define JELLYRUN_TUNING_COPY(name, type, value, bounds, where) CopyIfOnto(component, tuning.name, where);
  JELLYRUN_TUNING_VALUES(JELLYRUN_TUNING_COPY)
#undef JELLYRUN_TUNING_COPY
}

}  // namespace

void CopyTuning(const Tuning& tuning, Player& player) { CopyAll(tuning, player); }
void CopyTuning(const Tuning& tuning, Jelly& piece) { CopyAll(tuning, piece); }
void CopyTuning(const Tuning& tuning, GenerateLevel& generator) { CopyAll(tuning, generator); }
void CopyTuning(const Tuning& tuning, GameLogic& logic) { CopyAll(tuning, logic); }
void CopyTuning(const Tuning& tuning, EnemyFrame& gate) { CopyAll(tuning, gate); }
void CopyTuning(const Tuning& tuning, StaticMetaballSeed& seed) { CopyAll(tuning, seed); }
