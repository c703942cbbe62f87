#pragma once
// The progress record and its file form: Base64 of the DES-CBC (PKCS#7 padding) cipher text
// of the record's compact JSON text in UTF-16 little-endian, e.g. {"level":12,"money":0}.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/error.h"

// The highest level number a game reaches and a record may hold (`jellyrun --level` takes up
// to it); completing it replays it.
constexpr int32_t kHighestLevel = 1000000;

// The persisted record.
struct SaveData {
  int32_t level = 0;
  int32_t money = 0;
  bool operator==(const SaveData&) const = default;
};

// A save file that cannot be decoded. The message names the cause (bad Base64, bad length,
// bad padding, bad text encoding, bad JSON, bad record), never the key.
class SaveFormatError : public engine::Error {
 public:
  using engine::Error::Error;
};

namespace savecodec {

// The longest record makes a file of 120 characters; a file larger than this bound is damaged
// without being read.
constexpr size_t kMaxFileBytes = 4096;

using Bytes = std::vector<uint8_t>;

// {"level":N,"money":M}: members in field order, no white space.
std::string RecordJson(const SaveData& data);
// Matches the members by name. A valid record holds both as integers in range: level 0 (a
// game not yet started) to kHighestLevel, money 0 or more. Throws SaveFormatError when the
// text is not a JSON object, or a member is absent, not an integer or out of range (a damaged
// file can still parse: a garbled block turns a member's name into another one).
SaveData ParseRecord(const std::string& json);

// Text (UTF-8) to UTF-16 little-endian bytes without a byte-order mark, and back.
Bytes ToUtf16Le(const std::string& utf8);
std::string FromUtf16Le(const Bytes& bytes);  // throws SaveFormatError

std::string Base64Encode(const Bytes& bytes);
Bytes Base64Decode(const std::string& text);  // throws SaveFormatError

// DES-CBC with PKCS#7 padding; key and iv are 8 bytes each. Each call uses a fresh cipher context.
Bytes DesCbcEncrypt(const Bytes& plain, const Bytes& key, const Bytes& iv);
Bytes DesCbcDecrypt(const Bytes& cipher, const Bytes& key, const Bytes& iv);  // throws SaveFormatError

// The whole chain: text -> UTF-16LE -> DES-CBC -> Base64, and back.
std::string Encrypt(const std::string& text, const Bytes& key, const Bytes& iv);
std::string Decrypt(const std::string& fileText, const Bytes& key, const Bytes& iv);  // throws SaveFormatError

// Record <-> file content.
std::string EncodeFile(const SaveData& data, const Bytes& key, const Bytes& iv);
SaveData DecodeFile(const std::string& fileText, const Bytes& key, const Bytes& iv);  // throws SaveFormatError

}  // namespace savecodec
