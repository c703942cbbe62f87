// The second progress record's reader on arbitrary file content: it must either load or throw
// SaveFormatError, and whatever loads must write back to a text that loads to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/player_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const PlayerProgress record = progresscodec::ParseProgress(text);
    if (!(progresscodec::ParseProgress(progresscodec::ProgressJson(record)) == record)) std::abort();
  } catch (const SaveFormatError&) {}
  return 0;
}
