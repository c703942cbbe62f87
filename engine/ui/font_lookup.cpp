/*
 * Looks up a font file by loading a private fontconfig configuration for each call and freeing it
 * before returning.
 */
#include "engine/ui/font_lookup.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

std::string FontconfigFile(const std::string& family) {
#ifdef __EMSCRIPTEN__
  (void)family;
  return {};
#else
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pattern && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    // FcFontMatch expects both substitutions, the configuration's and then the defaults, to have
    // been applied to the pattern.
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      // The path belongs to the match, so it is copied into file before this frees it.
      FcPatternDestroy(match);
    }
  }
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return file;
#endif
}

}  // namespace engine
