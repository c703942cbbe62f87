/*
 * Checks the save file's encoding layer by layer and as a whole: record to JSON, JSON to UTF-16,
 * then DES in CBC mode, then Base64, and the same path back. Decoding must refuse damaged input
 * with a SaveFormatError whose text begins with the cause, which ErrorOf turns into a string for
 * comparison. The last tests exchange files with the openssl tool in both directions, so that the
 * format does not depend on this codec agreeing only with itself. They are skipped where the tool
 * cannot run the cipher.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "game/save_codec.h"
#include "support/temp_dir.h"

using savecodec::Bytes;

namespace {

const Bytes kKey = {0x3a, 0x6b, 0x1f, 0x5c, 0x92, 0xd0, 0x4e, 0x87};
const Bytes kIv = {0xc4, 0xe1, 0x9a, 0x2b, 0x7d, 0x06, 0x3f, 0x58};
// The hex texts spell the same bytes as kKey and kIv, because the tool takes them in hex. Change
// both forms together, or the openssl tests fail.
const char* kKeyHex = "3a6b1f5c92d04e87";
const char* kIvHex = "c4e19a2b7d063f58";

// Gives the error text, or an empty string when the file decodes. Any other kind of exception
// passes through and fails the test.
std::string ErrorOf(const std::string& fileText, const Bytes& key = kKey) {
  try {
    savecodec::DecodeFile(fileText, key, kIv);
  } catch (const SaveFormatError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(SaveCodec, SizesOfEachLayer) {
  // For {12, 0}, 22 characters become 44 bytes of UTF-16, padding fills them up to 48, a multiple
  // of the 8-byte block, and Base64 turns each 3 bytes into 4 characters, giving 64. The INT_MIN
  // pair is the longest record two ints can make: 41 characters, 82 bytes, 88 padded, 120 in the
  // file. Writing does not check ranges, though reading refuses negative values.
  struct Case {
    SaveData data;
    size_t jsonChars, utf16Bytes, cipherBytes, fileChars;
  } cases[] = {
      {{12, 0}, 22, 44, 48, 64},
      {{INT_MIN, INT_MIN}, 41, 82, 88, 120},
      {{0, 0}, 21, 42, 48, 64},
  };
  for (const Case& c : cases) {
    const std::string json = savecodec::RecordJson(c.data);
    const Bytes utf16 = savecodec::ToUtf16Le(json);
    const Bytes cipher = savecodec::DesCbcEncrypt(utf16, kKey, kIv);
    const std::string file = savecodec::EncodeFile(c.data, kKey, kIv);
    EXPECT_EQ(json.size(), c.jsonChars) << json;
    EXPECT_EQ(utf16.size(), c.utf16Bytes);
    EXPECT_EQ(cipher.size(), c.cipherBytes);
    EXPECT_EQ(file.size(), c.fileChars);
    EXPECT_EQ(file, savecodec::Base64Encode(cipher));
  }
  EXPECT_EQ(savecodec::RecordJson({12, 0}), R"({"level":12,"money":0})");
  // 48 bytes divide evenly by 3, so Base64 needs no filler at the end.
  EXPECT_EQ(savecodec::EncodeFile({12, 0}, kKey, kIv).find('='), std::string::npos);
  EXPECT_EQ(savecodec::RecordJson({INT_MIN, INT_MIN}), R"({"level":-2147483648,"money":-2147483648})");
  const Bytes utf16 = savecodec::ToUtf16Le("{\"");
  EXPECT_EQ(utf16, (Bytes{'{', 0, '"', 0}));  // little-endian, no byte-order mark
}

TEST(SaveCodec, SameRecordSameFileAndRoundTrip) {
  // Nothing random enters the file, so equal records give equal text. The comparison with the
  // tool's own output further down depends on this.
  EXPECT_EQ(savecodec::EncodeFile({5, 7}, kKey, kIv), savecodec::EncodeFile({5, 7}, kKey, kIv));
  EXPECT_NE(savecodec::EncodeFile({5, 7}, kKey, kIv), savecodec::EncodeFile({5, 8}, kKey, kIv));
  for (const SaveData& d : {SaveData{0, 0}, SaveData{1, 2}, SaveData{kHighestLevel, INT_MAX}, SaveData{3, 999999}})
    EXPECT_EQ(savecodec::DecodeFile(savecodec::EncodeFile(d, kKey, kIv), kKey, kIv), d);
  // Reading matches members by name; a text that is not ASCII survives the UTF-16 round trip.
  EXPECT_EQ(savecodec::ParseRecord(R"({ "money": 4, "level": 9 })"), (SaveData{9, 4}));
  // The four-byte UTF-8 sequence needs a surrogate pair in UTF-16, so this also covers characters
  // that do not fit one 16-bit unit.
  EXPECT_EQ(savecodec::Decrypt(savecodec::Encrypt("h\xC3\xA9\xF0\x9F\x98\x80", kKey, kIv), kKey, kIv),
            "h\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(SaveCodec, EachKindOfDamageNamesItsCause) {
  const std::string good = savecodec::EncodeFile({3, 1}, kKey, kIv);
  const Bytes wrongKey = {1, 2, 3, 4, 5, 6, 7, 8};
  // Encrypts any text correctly, so that a case can get past Base64, length and padding and reach
  // the JSON and record checks.
  auto encrypted = [](const std::string& text) { return savecodec::Encrypt(text, kKey, kIv); };
  // 21 characters make 42 bytes; without the last one, 41 remain. They encrypt and decrypt
  // cleanly, but an odd count cannot be UTF-16.
  Bytes odd = savecodec::ToUtf16Le(R"({"level":1,"money":1})");
  odd.pop_back();
  // The cases follow the order of decoding, so each must pass the layers before the one it names.
  // Twelve bytes are valid Base64 but not a whole number of 8-byte blocks. The level 4294967296 is
  // 2^32, which would become 0 if it were cut to 32 bits instead of refused.
  struct Case {
    std::string file;
    std::string cause;
    Bytes key;
  } cases[] = {
      {"not base64!", "bad Base64", kKey},
      {good.substr(0, 10) + "*" + good.substr(11), "bad Base64", kKey},
      {"", "bad length", kKey},
      {savecodec::Base64Encode(Bytes(12, 0xAB)), "bad length", kKey},
      {good, "bad padding", wrongKey},
      {savecodec::Base64Encode(savecodec::DesCbcEncrypt(odd, kKey, kIv)), "bad text encoding", kKey},
      {encrypted(R"({"level":1,"mon)"), "bad JSON", kKey},
      {encrypted("[1,2]"), "bad JSON", kKey},
      {encrypted(R"({"level":"7","money":0})"), "bad record", kKey},
      {encrypted(R"({"level":4294967296,"money":0})"), "bad record", kKey},
      // Parses, but is no record the game writes: a garbled member name, values out of range.
      {encrypted(R"({"level":12})"), "bad record: \"money\" is missing", kKey},
      {encrypted(R"({"le\u4e3a\u0101l":12,"money":0})"), "bad record: \"level\" is missing", kKey},
      {encrypted(R"({"level":-5,"money":0})"), "bad record: \"level\" is out of range", kKey},
      {encrypted(R"({"level":1000001,"money":0})"), "bad record: \"level\" is out of range", kKey},
      {encrypted(R"({"level":2147483647,"money":0})"), "bad record: \"level\" is out of range", kKey},
      {encrypted(R"({"level":3,"money":-1})"), "bad record: \"money\" is out of range", kKey},
      {encrypted(R"({"level":3.5,"money":0})"), "bad record: \"level\" is not an integer", kKey},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.file, c.key);
    // Only the beginning has to match, so the message may go on with details after the cause.
    EXPECT_EQ(error.rfind(c.cause, 0), 0u) << "file '" << c.file << "' gave '" << error << "'";
  }
  // A wrong key that happens to give valid padding still fails further in; never silently.
  int silent = 0;
  // DES ignores the lowest bit of each key byte, so 2 and 3 act as the same key: these 59 values
  // try 30 different ones.
  for (uint8_t b = 1; b < 60; ++b)
    if (ErrorOf(good, Bytes{b, b, b, b, b, b, b, b}).empty()) ++silent;
  EXPECT_EQ(silent, 0);
}

// The file interoperates with the standard command-line tool (DES needs its legacy provider).
class SaveCodecOpenssl : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string probe = "printf x | openssl enc -des-cbc -K " + std::string(kKeyHex) + " -iv " + kIvHex +
                              " -provider legacy -provider default >/dev/null 2>&1";
    // Skipping in SetUp also keeps the test body from running.
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "openssl with the legacy provider is not available";
  }
  // The default provider is named as well, because asking for one provider explicitly stops
  // openssl from loading the default by itself.
  std::string Openssl(const std::string& args) const {
    return "openssl " + args + " -K " + kKeyHex + " -iv " + kIvHex + " -provider legacy -provider default";
  }
  TempDir dir;
};

TEST_F(SaveCodecOpenssl, OurFileDecryptsWithTheTool) {
  const std::string file = dir.Path() + "/Save.save";
  WriteFile(file, savecodec::EncodeFile({12, 34}, kKey, kIv));
  const std::string plain = dir.Path() + "/plain";
  // The file is a single line of Base64, which the tool reads with -A beside -a.
  const std::string cmd = Openssl("enc -d -des-cbc -a -A -in " + file + " -out " + plain);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string bytes = ReadFile(plain);
  // Compares raw bytes, since every second byte of this UTF-16 text is zero.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), savecodec::ToUtf16Le(R"({"level":12,"money":34})"));
}

TEST_F(SaveCodecOpenssl, ToolsFileDecodesWithOurs) {
  const std::string plain = dir.Path() + "/plain";
  const Bytes utf16 = savecodec::ToUtf16Le(R"({"level":41,"money":5})");
  WriteFile(plain, std::string(utf16.begin(), utf16.end()));
  const std::string file = dir.Path() + "/Save.save";
  const std::string cmd = Openssl("enc -des-cbc -a -A -in " + plain + " -out " + file);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string text = ReadFile(file);
  // Decodes the text just as the tool left it, before any line end is stripped, so a trailing
  // newline must not count as damage.
  EXPECT_EQ(savecodec::DecodeFile(text, kKey, kIv), (SaveData{41, 5}));
  while (!text.empty() && text.back() == '\n') text.pop_back();  // the tool ends the line
  EXPECT_EQ(text, savecodec::EncodeFile({41, 5}, kKey, kIv));
}
