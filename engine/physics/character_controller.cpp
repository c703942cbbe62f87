#include "engine/physics/character_controller.h"

namespace engine {

uint32_t CharacterController::Move(const Vec3&) { return CollisionNone; }

}  // namespace engine
