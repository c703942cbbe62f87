/*
 * Checks that the local social client reports completion from Update, one frame after the first,
 * and that window focus changes reach the visibility callback of the client held by Services.
 */
#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "engine/services/services.h"

TEST(LocalSocialClient, CompletesOnceAtTheFrameAfterInit) {
  engine::LocalSocialClient client;
  int done = 0;
  client.Init([&] { ++done; }, nullptr);
  EXPECT_FALSE(client.IsInitialized());
  client.Update(1);
  EXPECT_EQ(done, 0);
  client.Update(2);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(client.IsInitialized());
  client.Update(3);
  EXPECT_EQ(done, 1);  // once
}

TEST(LocalSocialClient, VisibilityFollowsWindowFocus) {
  auto owned = std::make_unique<engine::LocalSocialClient>();
  engine::LocalSocialClient* client = owned.get();
  engine::Services::Get().SetSocial(std::move(owned));
  std::vector<bool> seen;
  client->Init([] {}, [&](bool shown) { seen.push_back(shown); });
  engine::OnWindowFocusChanged(false);
  engine::OnWindowFocusChanged(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // The callback refers to the local vector, so the client must not stay registered beyond this
  // test.
  engine::Services::Get().Reset();
}
