/*
 * Converts the level record to the text of its save file and back. Writing goes from JSON through
 * UTF-16LE and DES-CBC to Base64; reading undoes these steps in reverse order, each one checking
 * its input before the next relies on it. Content that cannot be decoded throws SaveFormatError,
 * while a wrong key size or a failing cipher setup throws plain engine::Error. As the first
 * derives from the second, a caller telling them apart must catch SaveFormatError first. No state
 * is shared between calls.
 */
#include "game/save_codec.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <mbedtls/base64.h>
#include <mbedtls/cipher.h>
#include <nlohmann/json.hpp>

namespace savecodec {

namespace {

// DES uses 8 bytes for its block, its key and, in CBC mode, its initialisation vector, so one
// constant serves all three.
constexpr size_t kDesBytes = 8;

void CheckKey(const Bytes& key, const Bytes& iv) {
  // A usage error of the caller, not a damaged file.
  if (key.size() != kDesBytes || iv.size() != kDesBytes)
    throw engine::Error("the save key and initialisation vector must be 8 bytes each");
}

// Owns one cipher context for one operation.
class DesCbc {
 public:
  // The context must be set up with the cipher type before it can take a key or a padding mode.
  // The key length is passed in bits: 64, which counts the DES parity bits. The direction is fixed
  // here, so an object either encrypts or decrypts.
  DesCbc(const Bytes& key, mbedtls_operation_t op) {
    mbedtls_cipher_init(&ctx_);
    const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_DES_CBC);
    if (!info || mbedtls_cipher_setup(&ctx_, info) != 0 ||
        mbedtls_cipher_setkey(&ctx_, key.data(), static_cast<int>(kDesBytes * 8), op) != 0 ||
        mbedtls_cipher_set_padding_mode(&ctx_, MBEDTLS_PADDING_PKCS7) != 0)
      throw engine::Error("the DES-CBC cipher is not available");
  }
  ~DesCbc() { mbedtls_cipher_free(&ctx_); }
  // A copy would share the context's internals, and both destructors would free them.
  DesCbc(const DesCbc&) = delete;
  DesCbc& operator=(const DesCbc&) = delete;

  int Run(const Bytes& iv, const Bytes& in, Bytes& out) {
    // Mbed TLS asks for room for the input plus one block, since padding adds 1 to 8 bytes: 16
    // bytes in become 24 out. The buffer is then cut to what was written, or emptied on failure,
    // and the code is returned so that each caller can choose its own error.
    out.assign(in.size() + kDesBytes, 0);
    size_t written = 0;
    const int rc = mbedtls_cipher_crypt(&ctx_, iv.data(), iv.size(), in.data(), in.size(), out.data(), &written);
    out.resize(rc == 0 ? written : 0);
    return rc;
  }

 private:
  mbedtls_cipher_context_t ctx_;
};

// Writes one code point in 1 to 4 bytes, the lead byte carrying the top bits and each following
// byte six more. U+20AC becomes E2 82 AC. The caller has already joined surrogate pairs.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The bounds given must lie within int32 and the highest must not be negative, because the final
// cast relies on them.
int32_t Int32Member(const nlohmann::json& obj, const char* name, int64_t lowest, int64_t highest) {
  const auto it = obj.find(name);
  if (it == obj.end()) throw SaveFormatError(fmt::format("bad record: \"{}\" is missing", name));
  if (!it->is_number_integer()) throw SaveFormatError(fmt::format("bad record: \"{}\" is not an integer", name));
  // The parser stores non-negative numbers as unsigned, so each kind is compared in its own type.
  // Read as signed, a value above the int64 maximum would turn negative.
  const bool inRange = it->is_number_unsigned()
                           ? it->get<uint64_t>() >= static_cast<uint64_t>(std::max<int64_t>(lowest, 0)) &&
                                 it->get<uint64_t>() <= static_cast<uint64_t>(highest)
                           : it->get<int64_t>() >= lowest && it->get<int64_t>() <= highest;
  if (!inRange)
    throw SaveFormatError(fmt::format("bad record: \"{}\" is out of range ({} to {})", name, lowest, highest));
  return static_cast<int32_t>(it->get<int64_t>());
}

}  // namespace

std::string RecordJson(const SaveData& data) {
  // Doubled braces are fmt's escape for literal ones.
  return fmt::format("{{\"level\":{},\"money\":{}}}", data.level, data.money);
}

SaveData ParseRecord(const std::string& json) {
  // With exceptions turned off, a syntax error gives a discarded value, which is reported as
  // SaveFormatError like other damage.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded()) throw SaveFormatError("bad JSON: the record text does not parse");
  if (!parsed.is_object()) throw SaveFormatError("bad JSON: the record is not an object");
  SaveData data;
  data.level = Int32Member(parsed, "level", 0, kHighestLevel);
  data.money = Int32Member(parsed, "money", 0, std::numeric_limits<int32_t>::max());
  return data;
}

Bytes ToUtf16Le(const std::string& utf8) {
  Bytes out;
  // Enough for any input: one to three UTF-8 bytes become one 2-byte unit, and four become two
  // units.
  out.reserve(utf8.size() * 2);
  auto put = [&out](uint32_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = 0;
    size_t len = 1;
    // The top bits of the lead byte give the sequence length, and the mask keeps its payload bits.
    // A stray continuation byte matches no case and throws.
    if (c < 0x80)
      cp = c;
    else if ((c >> 5) == 0x6)
      cp = c & 0x1F, len = 2;
    else if ((c >> 4) == 0xE)
      cp = c & 0x0F, len = 3;
    else if ((c >> 3) == 0x1E)
      cp = c & 0x07, len = 4;
    else
      throw engine::Error("text is not valid UTF-8");
    // Must come before the loop below, which would otherwise read past the end of a sequence cut
    // short.
    if (i + len > utf8.size()) throw engine::Error("text is not valid UTF-8");
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<uint8_t>(utf8[i + k]);
      if ((cc >> 6) != 0x2) throw engine::Error("text is not valid UTF-8");
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    // Code points beyond 16 bits need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
    // ten bits give D83D and its lower ten DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::string FromUtf16Le(const Bytes& bytes) {
  if (bytes.size() % 2 != 0) throw SaveFormatError("bad text encoding: odd number of UTF-16 bytes");
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t unit = bytes[i] | (static_cast<uint32_t>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate needs two more bytes for its partner; without this check the reads below
      // would pass the end.
      if (i + 3 >= bytes.size()) throw SaveFormatError("bad text encoding: unpaired UTF-16 surrogate");
      const uint32_t low = bytes[i + 2] | (static_cast<uint32_t>(bytes[i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) throw SaveFormatError("bad text encoding: unpaired UTF-16 surrogate");
      // Reverses the split in ToUtf16Le: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low half, which the loop's own step would otherwise meet as an unpaired
      // surrogate.
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      throw SaveFormatError("bad text encoding: unpaired UTF-16 surrogate");
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::string Base64Encode(const Bytes& bytes) {
  size_t needed = 0;
  // With no buffer this call only reports the size needed, so its result code is not checked. That
  // size includes a terminating zero, which the resize after the real call removes.
  mbedtls_base64_encode(nullptr, 0, &needed, bytes.data(), bytes.size());
  std::string out(needed, '\0');
  size_t written = 0;
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, bytes.data(),
                            bytes.size()) != 0)
    throw engine::Error("Base64 encoding failed");
  out.resize(written);
  return out;
}

Bytes Base64Decode(const std::string& text) {
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  size_t needed = 0;
  // A size query too. Running out of room is the expected answer here, so only an invalid
  // character counts as an error.
  const int probe = mbedtls_base64_decode(nullptr, 0, &needed, src, text.size());
  if (probe == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) throw SaveFormatError("bad Base64: invalid character or padding");
  Bytes out(needed);
  size_t written = 0;
  if (mbedtls_base64_decode(out.data(), out.size(), &written, src, text.size()) != 0)
    throw SaveFormatError("bad Base64: invalid character or padding");
  out.resize(written);
  return out;
}

Bytes DesCbcEncrypt(const Bytes& plain, const Bytes& key, const Bytes& iv) {
  // Comes before the cipher is built, because setting the key reads 8 bytes from the vector
  // whatever its size.
  CheckKey(key, iv);
  DesCbc cipher(key, MBEDTLS_ENCRYPT);
  Bytes out;
  if (cipher.Run(iv, plain, out) != 0) throw engine::Error("DES-CBC encryption failed");
  return out;
}

Bytes DesCbcDecrypt(const Bytes& cipherText, const Bytes& key, const Bytes& iv) {
  CheckKey(key, iv);
  // Padding always adds at least one byte, so even empty text encrypts to a full block; an empty
  // or uneven length means damage.
  if (cipherText.empty() || cipherText.size() % kDesBytes != 0)
    throw SaveFormatError(
        fmt::format("bad length: {} cipher bytes is not a positive multiple of 8", cipherText.size()));
  DesCbc cipher(key, MBEDTLS_DECRYPT);
  Bytes out;
  const int rc = cipher.Run(iv, cipherText, out);
  // A garbled last block can still end in valid padding by chance, so the encoding, JSON and range
  // checks that follow are needed as well.
  if (rc == MBEDTLS_ERR_CIPHER_INVALID_PADDING) throw SaveFormatError("bad padding: the record does not decrypt");
  if (rc != 0) throw SaveFormatError("bad cipher text: the record does not decrypt");
  return out;
}

std::string Encrypt(const std::string& text, const Bytes& key, const Bytes& iv) {
  return Base64Encode(DesCbcEncrypt(ToUtf16Le(text), key, iv));
}

std::string Decrypt(const std::string& fileText, const Bytes& key, const Bytes& iv) {
  return FromUtf16Le(DesCbcDecrypt(Base64Decode(fileText), key, iv));
}

std::string EncodeFile(const SaveData& data, const Bytes& key, const Bytes& iv) {
  // For level 12 and money 0 the JSON has 22 characters, which make 44 bytes of UTF-16, 48 after
  // padding and 64 characters of Base64.
  return Encrypt(RecordJson(data), key, iv);
}

SaveData DecodeFile(const std::string& fileText, const Bytes& key, const Bytes& iv) {
  return ParseRecord(Decrypt(fileText, key, iv));
}

}  // namespace savecodec
