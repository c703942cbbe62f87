/*
 * Checks where the save key and its initialisation vector come from: the environment variables win
 * over the scene's hex texts, and a malformed value raises an engine::Error that names the
 * variable without repeating its value.
 */
#include <gtest/gtest.h>

#include "engine/core/error.h"
#include "game/save_settings.h"
#include "support/temp_dir.h"

TEST(SaveSettings, EnvironmentOverridesTheScene) {
  SaveSettings scene;
  {
    // A null value leaves the variable unset, so the scene's text is used. The inner block ends
    // both settings before the overrides below begin.
    ScopedEnv key("JELLYRUN_SAVE_KEY", nullptr);
    ScopedEnv iv("JELLYRUN_SAVE_IV", nullptr);
    const SaveKey k = ResolveSaveKey(scene);
    EXPECT_EQ(k.Key(), ParseSaveKeyHex(scene.keyHex, "k"));
    EXPECT_EQ(k.Iv(), ParseSaveKeyHex(scene.ivHex, "iv"));
  }
  ScopedEnv key("JELLYRUN_SAVE_KEY", "0123456789ABCDEF");
  ScopedEnv iv("JELLYRUN_SAVE_IV", "fedcba9876543210");
  const SaveKey k = ResolveSaveKey(scene);
  EXPECT_EQ(k.Key(), (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(k.Iv(), (std::vector<uint8_t>{0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}));
}

TEST(SaveSettings, MalformedValuesAreClearErrorsThatHideTheValue) {
  const char* bad[] = {
      "", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", " 123456789abcdef", "0000000000000000"};
  for (const char* value : bad) {
    ScopedEnv key("JELLYRUN_SAVE_KEY", value);
    try {
      ResolveSaveKey();
      ADD_FAILURE() << "accepted '" << value << "'";
    } catch (const engine::Error& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("JELLYRUN_SAVE_KEY"), std::string::npos) << msg;
      // An empty text is found in every string, so the search would always report a leak.
      if (*value) {
        EXPECT_EQ(msg.find(value), std::string::npos) << msg;
      }
    }
  }
  ScopedEnv key("JELLYRUN_SAVE_KEY", nullptr);
  SaveSettings scene;
  scene.ivHex = "12";
  EXPECT_THROW(ResolveSaveKey(scene), engine::Error);
}
