// The save file decoder on arbitrary file content: the whole chain and each of its stages must
// either decode or throw SaveFormatError, and whatever decodes must encode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/save_codec.h"

namespace {

const savecodec::Bytes kKey{0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78};
const savecodec::Bytes kIv{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const savecodec::Bytes bytes(data, data + size);

  // The whole file.
  try {
    const SaveData record = savecodec::DecodeFile(text, kKey, kIv);
    Check(savecodec::DecodeFile(savecodec::EncodeFile(record, kKey, kIv), kKey, kIv) == record);
  } catch (const SaveFormatError&) {}
  // Each stage on its own, so that the later stages see inputs the cipher would never let through.
  try {
    const savecodec::Bytes decoded = savecodec::Base64Decode(text);
    Check(savecodec::Base64Decode(savecodec::Base64Encode(decoded)) == decoded);
  } catch (const SaveFormatError&) {}
  try {
    const savecodec::Bytes plain = savecodec::DesCbcDecrypt(bytes, kKey, kIv);
    Check(savecodec::DesCbcDecrypt(savecodec::DesCbcEncrypt(plain, kKey, kIv), kKey, kIv) == plain);
  } catch (const SaveFormatError&) {}
  try {
    const std::string utf8 = savecodec::FromUtf16Le(bytes);
    Check(savecodec::FromUtf16Le(savecodec::ToUtf16Le(utf8)) == utf8);
  } catch (const SaveFormatError&) {}
  try {
    const SaveData record = savecodec::ParseRecord(text);
    Check(savecodec::ParseRecord(savecodec::RecordJson(record)) == record);
  } catch (const SaveFormatError&) {}
  return 0;
}
