// A browser has no windowless GL: the page's canvas is the only context there is.
#include "engine/platform/gl_context.h"

namespace engine {

HeadlessGlContext::~HeadlessGlContext() = default;

bool HeadlessGlContext::Create(std::string* error, bool) {
  if (error) *error = "a browser page renders only into its canvas (there is no headless context)";
  return false;
}

void HeadlessGlContext::MakeCurrent() {}
void HeadlessGlContext::Release() {}
std::string HeadlessGlContext::Describe() const { return "none"; }

}  // namespace engine
