// The game's tuning file on arbitrary content, read the way `jellyrun --tuning FILE` reads it:
// it is applied, or refused with engine::Error; nothing else may escape.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tuning.h"
#include "engine/core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_tuning_" + std::to_string(::getpid()) + ".json";
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  Tuning tuning;
  try {
    tuning.ApplyFile(path);
  } catch (const engine::Error&) {}
  return 0;
}
