/*
 * Checks the order in which a data folder is chosen: a non-empty option wins, then an absolute
 * XDG_DATA_HOME, then HOME, with a subfolder appended to the two environment sources and trailing
 * slashes dropped. The tests fix the environment before resolving, since the result depends on it.
 */
#include <gtest/gtest.h>

#include "engine/core/error.h"
#include "engine/platform/data_folder.h"
#include "support/temp_dir.h"

using engine::ResolveDataFolder;

TEST(DataFolder, OptionThenXdgThenHome) {
  struct Case {
    const char* option;
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/tmp/d", "/x", "/h", "/tmp/d"},
      {"/tmp/d///", nullptr, "/h", "/tmp/d"},
      {"rel/dir", nullptr, "/h", "rel/dir"},
      {"", "/x/data/", "/h", "/x/data/jellyrun"},
      {"", "", "/h", "/h/.local/share/jellyrun"},
      {"", "relative", "/h/", "/h/.local/share/jellyrun"},  // a relative XDG_DATA_HOME is ignored
      {"", nullptr, "/home/u", "/home/u/.local/share/jellyrun"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(ResolveDataFolder(c.option), c.expected) << "option '" << c.option << "'";
  }
}

TEST(DataFolder, NoneAvailableIsAClearError) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  try {
    ResolveDataFolder("");
    FAIL() << "expected an error";
  } catch (const engine::Error& e) {
    // The message has to name the option that gets the user past the failure.
    EXPECT_NE(std::string(e.what()).find("--data-dir"), std::string::npos);
  }
}

TEST(DataFolder, SetOverridesAndEmptyGoesBack) {
  ScopedEnv xdg("XDG_DATA_HOME", "/x");
  engine::DataFolder::Set("/somewhere/");
  EXPECT_EQ(engine::DataFolder::Path(), "/somewhere");
  // Clearing the override also keeps it from leaking into later tests in the same process.
  engine::DataFolder::Set("");
  EXPECT_EQ(engine::DataFolder::Path(), "/x/jellyrun");
}
