#include "engine/ui/ui_draw_plan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace engine {
namespace {

// Draw lists made by hand: each command a quad (two triangles) at a given place.
struct Lists {
  std::vector<std::unique_ptr<ImDrawList>> lists;
  std::vector<ImDrawList*> pointers;
  ImDrawData data;

  Lists() {
    data.DisplayPos = ImVec2(0.f, 0.f);
    data.DisplaySize = ImVec2(100.f, 200.f);
  }
  ImDrawList& NewList() {
    lists.push_back(std::make_unique<ImDrawList>(nullptr));
    lists.back()->CmdBuffer.clear();
    return *lists.back();
  }
  // A quad from (x0, y0) to (x1, y1) as one command of `list`, clipped to `clip`, with `texture`.
  static void Quad(ImDrawList& list, float x0, float y0, float x1, float y1, ImVec4 clip, int texture) {
    ImDrawCmd cmd;
    cmd.ClipRect = clip;
    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
    cmd.VtxOffset = 0;
    cmd.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
    cmd.ElemCount = 6;
    const auto first = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
    for (const ImVec2& p : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x1, y1), ImVec2(x0, y1)}) {
      ImDrawVert v{};
      v.pos = p;
      list.VtxBuffer.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + i));
    list.CmdBuffer.push_back(cmd);
  }
  const ImDrawData& Data() {
    pointers.clear();
    data.TotalVtxCount = 0;
    for (auto& l : lists) {
      pointers.push_back(l.get());
      data.TotalVtxCount += l->VtxBuffer.Size;
    }
    data.CmdLists = pointers.data();
    data.CmdListsCount = static_cast<int>(pointers.size());
    return data;
  }
};

const ImVec4 kWhole(0.f, 0.f, 100.f, 200.f);

TEST(UiDrawPlan, CommandsOfSeveralListsWithOneTextureAndNothingToClipBecomeOneDraw) {
  Lists l;
  ImDrawList& a = l.NewList();
  Lists::Quad(a, 10, 10, 20, 20, ImVec4(5, 5, 30, 30), 1);  // a window's clip, the quad well inside
  Lists::Quad(a, 12, 12, 18, 18, ImVec4(5, 5, 30, 30), 1);
  ImDrawList& b = l.NewList();
  Lists::Quad(b, 50, 50, 60, 60, kWhole, 1);
  Lists::Quad(b, 69.5f, 69.5f, 80.5f, 80.5f, ImVec4(70, 70, 80, 80), 1);  // only its fringe outside
  UiDrawPlan plan;
  PlanUiDraws(l.Data(), plan);
  ASSERT_EQ(plan.draws.size(), 1u);
  EXPECT_FALSE(plan.draws[0].clipped);
  EXPECT_EQ(plan.draws[0].firstIndex, 0u);
  EXPECT_EQ(plan.draws[0].indexCount, 24u);
  // The second list's indices count from after the first list's vertices.
  ASSERT_EQ(plan.indices.size(), 24u);
  EXPECT_EQ(plan.indices[12], 8u);
  EXPECT_EQ(plan.indices[17], 11u);
}

TEST(UiDrawPlan, ClippingThatMattersAndAnotherTextureKeepDrawsApartInOrder) {
  Lists l;
  ImDrawList& a = l.NewList();
  Lists::Quad(a, 0, 0, 40, 40, kWhole, 1);
  Lists::Quad(a, 10, 10, 90, 20, ImVec4(10, 10, 50, 20), 1);  // text running out of its box
  Lists::Quad(a, 10, 10, 90, 20, ImVec4(10, 10, 50, 20), 1);  // the same clip: merges with it
  Lists::Quad(a, 0, 0, 10, 10, kWhole, 2);                    // another texture
  Lists::Quad(a, 0, 0, 10, 10, ImVec4(0, 0, 0, 0), 1);        // clipped away: not drawn at all
  Lists::Quad(a, 0, 0, 10, 10, ImVec4(-50, -50, 500, 500), 1);
  UiDrawPlan plan;
  PlanUiDraws(l.Data(), plan);
  ASSERT_EQ(plan.draws.size(), 4u);
  EXPECT_FALSE(plan.draws[0].clipped);
  EXPECT_TRUE(plan.draws[1].clipped);
  EXPECT_EQ(plan.draws[1].indexCount, 12u);
  EXPECT_EQ(plan.draws[1].clip.z, 50.f);
  EXPECT_EQ(plan.draws[2].texture, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(2)));
  // A clip reaching past the display is cut to it, and what is inside needs no scissor.
  EXPECT_FALSE(plan.draws[3].clipped);
  EXPECT_EQ(plan.draws[3].firstIndex + plan.draws[3].indexCount, plan.indices.size());
  EXPECT_EQ(plan.indices.size(), 30u);
}

TEST(UiDrawPlan, AVertexOffsetIsAddedAndACallbackSplitsTheDraws) {
  Lists l;
  ImDrawList& a = l.NewList();
  Lists::Quad(a, 0, 0, 10, 10, kWhole, 1);
  Lists::Quad(a, 0, 0, 10, 10, kWhole, 1);
  // The second command's indices restart at 0 from its vertex offset (a list past 64K vertices).
  a.CmdBuffer[1].VtxOffset = 4;
  for (int i = 6; i < 12; ++i) a.IdxBuffer[i] = static_cast<ImDrawIdx>(a.IdxBuffer[i] - 4);
  ImDrawCmd call;
  call.UserCallback = [](const ImDrawList*, const ImDrawCmd*) {};
  a.CmdBuffer.push_back(call);
  Lists::Quad(a, 0, 0, 10, 10, kWhole, 1);
  UiDrawPlan plan;
  PlanUiDraws(l.Data(), plan);
  ASSERT_EQ(plan.draws.size(), 3u);
  EXPECT_EQ(plan.draws[0].indexCount, 12u);
  EXPECT_EQ(plan.indices[6], 4u);
  EXPECT_EQ(plan.draws[1].callback, &a.CmdBuffer[2]);
  EXPECT_EQ(plan.draws[1].list, &a);
  EXPECT_EQ(plan.draws[2].firstIndex, 12u);
}

}  // namespace
}  // namespace engine
