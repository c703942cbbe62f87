/*
 * Checks small display helpers: number texts, reversed children, animation event relays and a
 * frame counter. The number tests compare strings with no scene, while the others build their own
 * scene and read the result from object names, a string or a label. Only the frame counter needs
 * running frames, which a headless runner supplies in steps of 0.1 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "game/animation_events.h"
#include "game/convert_format.h"
#include "game/fps.h"
#include "game/sort.h"
#include "support/decimal_comma_locale.h"

TEST(ConvertFormat, MagnitudesAndDecimals) {
  // The texts are made while the table is built, so every conversion has run before the first
  // comparison. In the 1234 row, 1234 / 1000 = 1.234 is cut to one decimal, giving 1.2K, while a
  // whole 2000 shows no decimal.
  struct Case {
    std::string got, expected;
  } cases[] = {
      {ConvertFormat::Money(999), "999"},
      {ConvertFormat::Money(999.5f), "999.5"},
      {ConvertFormat::Money(1000), "1K"},
      {ConvertFormat::Money(1234), "1.2K"},
      {ConvertFormat::Money(1500), "1.5K"},
      {ConvertFormat::Money(2000), "2K"},
      {ConvertFormat::Money(12345678), "12.3M"},
      {ConvertFormat::Money(1000000), "1M"},
      {ConvertFormat::Money(2500000000.f), "2.5B"},
      {ConvertFormat::Money(1e12f), "1T"},
      {ConvertFormat::Money(3e15f), "3,000.0T"},      // groups; 1e12 in single precision leaves a remainder
      {ConvertFormat::Money(999999.9f), "1,000.0K"},  // rounded after the letter was chosen
      {ConvertFormat::Money(1250), "1.3K"},           // an exact half rounds away from zero
      {ConvertFormat::Number(12.7f), "13"},
      {ConvertFormat::Number(12.5f), "13"},
      {ConvertFormat::Number(1500), "1.5K"},
      {ConvertFormat::Money(12.7f, 2), "12.70"},
      {ConvertFormat::Money(12.7f, 2.9f), "12.70"},  // a fractional count is truncated
      {ConvertFormat::Money(12.7f, -1), "13"},
      {ConvertFormat::Money(5, 0), "5"},
      {ConvertFormat::Money(0), "0"},
      {ConvertFormat::Money(-1234567), "-1,234,567"},  // negatives never get a letter
      {ConvertFormat::Money(-12.5f), "-13"},
      {ConvertFormat::Money(-0.01f, 1), "0.0"},
      {ConvertFormat::Money(std::numeric_limits<float>::quiet_NaN()), "NaN"},
      // The place count is held to 0..15, whoever asks.
      {ConvertFormat::FormatN(2.5f, -1), "3"},
      {ConvertFormat::FormatN(1234.5f, -200), "1,235"},
      {ConvertFormat::FormatN(0.5f, 151), "0.500000000000000"},
      {ConvertFormat::FormatN(0.1f, 1000), "0.100000001490116"},
      {ConvertFormat::Money(0.1f, 40), "0.100000001490116"},
  };
  // EXPECT rather than ASSERT lets one run report every wrong row.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ConvertFormat, TextsKeepTheEnglishFormatUnderADecimalCommaLocale) {
  DecimalCommaLocale comma;
  // Without the locale in force the checks below would prove nothing, so a setup error ends the
  // test here.
  ASSERT_EQ(comma.Error(), "");
  EXPECT_EQ(ConvertFormat::Money(1234), "1.2K");
  EXPECT_EQ(ConvertFormat::Money(999.5f), "999.5");
  EXPECT_EQ(ConvertFormat::Money(3e15f), "3,000.0T");
  EXPECT_EQ(ConvertFormat::FormatN(1234567.25f, 2), "1,234,567.25");
}

TEST(Sort, ReversesTheChildrenAndTwiceRestoresThem) {
  engine::Scene scene;
  auto* root = scene.CreateObject("root");
  auto* sort = root->AddComponent<Sort>();
  sort->parent = &root->transform();
  sort->SortItem();  // no children: nothing happens
  for (const char* name : {"A", "B", "C", "D"}) scene.CreateObject(name, &root->transform());
  // Reads the live child order at each call, so the same lambda serves before and after a sort.
  auto names = [&] {
    std::string s;
    for (auto* child : root->transform().Children()) s += child->gameObject().name;
    return s;
  };
  sort->SortItem();
  EXPECT_EQ(names(), "DCBA");
  sort->SortItem();
  EXPECT_EQ(names(), "ABCD");
}

TEST(AnimationEvents, EachRelayFiresItsOwnCallback) {
  engine::Scene scene;
  auto* relay = scene.CreateObject("relay")->AddComponent<AnimationEvents>();
  scene.FlushCreation();
  std::string fired;
  engine::Event<>* events[] = {&relay->onEvent1, &relay->onEvent2, &relay->onEvent3, &relay->onEvent4,
                               &relay->onEvent5};
  // The index is captured by value because the callbacks run after the loop variable is gone.
  for (int i = 0; i < 5; ++i) events[i]->Add([&fired, i] { fired += std::to_string(i + 1); });
  relay->Event3();
  relay->Event1();
  EXPECT_TRUE(relay->CallOperation("Event5"));  // as an animation event calls it
  EXPECT_EQ(fired, "315");
}

TEST(Fps, ShowsFramesPerSecondOfScaledTime) {
  engine::Scene scene;
  auto* label = scene.CreateObject("label")->AddComponent<engine::Text>();
  label->text = "-";
  auto* fps = scene.CreateObject("fps")->AddComponent<Fps>();
  fps->fpsTextUi = label;
  engine::HeadlessRunner run(scene, 0.1f);
  run.Frame();
  EXPECT_EQ(label->text, "0");
  // About thirty frames pass, enough for several one-second refreshes; the tolerance of one allows
  // for a frame falling on either side of a boundary.
  run.RunFor(3.05);
  EXPECT_NEAR(std::stoi(label->text), 10, 1);  // ten frames of 0.1 s in each second

  // The marker text would be overwritten by any refresh, so finding it intact after fifty frames
  // shows that stopped scaled time holds the label.
  label->text = "held";
  scene.time.timeScale = 0.f;
  run.Frames(50);
  EXPECT_EQ(label->text, "held");
  scene.time.timeScale = 1.f;
  // Eleven frames of 0.1 s make 1.1 s, enough to cross the next one-second mark. The count shown
  // there includes the fifty paused frames, hence at least 50; a label still reading "held" would
  // make stoi throw and fail the test.
  run.Frames(11);
  EXPECT_GE(std::stoi(label->text), 50);  // the paused frames were counted
}
