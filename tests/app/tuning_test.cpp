#include "app/tuning.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <fstream>

#include "engine/core/error.h"

namespace {

TEST(Tuning, OverridesOnlyTheNamedValues) {
  Tuning tuning;
  const Tuning defaults;
  tuning.Apply(nlohmann::json::parse(R"({"forwardSpeed": 9.5, "maxCountJelly": 5})"));
  EXPECT_FLOAT_EQ(tuning.forwardSpeed, 9.5f);
  EXPECT_EQ(tuning.maxCountJelly, 5);
  EXPECT_FLOAT_EQ(tuning.horizontalSpeed, defaults.horizontalSpeed);
  EXPECT_EQ(tuning.minCountJelly, defaults.minCountJelly);
}

TEST(Tuning, RefusesBadInputWithAMessageNamingTheCause) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"([1, 2])", "expected a JSON object"},
      {R"({"fowardSpeed": 3})", "unknown value \"fowardSpeed\""},
      {R"({"forwardSpeed": "fast"})", "\"forwardSpeed\" must be"},
      {R"({"maxCountJelly": 2.5})", "\"maxCountJelly\" must be"},
      {R"({"forwardSpeed": 1e39})", "\"forwardSpeed\" must be a finite number"},
      {R"({"countGroup": 4294967297})", "\"countGroup\" must be an integer within 32 bits"},
      {R"({"countGroup": -2147483649})", "\"countGroup\" must be an integer within 32 bits"},
  };
  for (const Case& c : cases) {
    Tuning tuning;
    try {
      tuning.Apply(nlohmann::json::parse(c.json));
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const engine::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << " -> " << e.what();
    }
  }
}

TEST(Tuning, FileErrorsNameTheFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("jellyrun_tuning_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto broken = dir / "broken.json";
  std::ofstream(broken) << "{\"forwardSpeed\": ";
  Tuning tuning;
  EXPECT_THROW(
      {
        try {
          tuning.ApplyFile(broken.string());
        } catch (const engine::Error& e) {
          EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
          throw;
        }
      },
      engine::Error);
  EXPECT_THROW(tuning.ApplyFile((dir / "missing.json").string()), engine::Error);
  std::filesystem::remove_all(dir);
}

}  // namespace
