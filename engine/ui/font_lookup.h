#pragma once
// Asks the system's font configuration (fontconfig) for the file of a font family.
#include <string>

namespace engine {

// The file fontconfig picks for `family`: the family's own file when installed, else its nearest
// substitute. Empty when fontconfig cannot answer (or in the browser build, which has none).
std::string FontconfigFile(const std::string& family);

}  // namespace engine
