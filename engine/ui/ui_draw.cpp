#include "engine/ui/ui_system.h"

namespace engine {

struct UiSystem::Drawer {};

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

}  // namespace engine
