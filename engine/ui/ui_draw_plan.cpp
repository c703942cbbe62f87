#include "engine/ui/ui_draw_plan.h"

#include <algorithm>

namespace engine {

namespace {

// How far outside its clip rectangle a vertex may lie and the clip still not matter: the
// anti-aliased fringe of a filled shape reaches half a pixel out of it, and showing that
// fringe whole is what the shape looks like unclipped.
constexpr float kFringe = 1.f;

// True when every vertex the command draws lies inside its clip rectangle (give or take the fringe).
bool InsideClip(const ImDrawList& list, const ImDrawCmd& cmd, const ImVec4& clip) {
  for (unsigned i = 0; i < cmd.ElemCount; ++i) {
    const unsigned v = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
    if (v >= static_cast<unsigned>(list.VtxBuffer.Size)) return false;
    const ImVec2 p = list.VtxBuffer[static_cast<int>(v)].pos;
    if (p.x < clip.x - kFringe || p.y < clip.y - kFringe || p.x > clip.z + kFringe || p.y > clip.w + kFringe)
      return false;
  }
  return true;
}

bool SameScissor(const UiDraw& a, const UiDraw& b) {
  if (a.clipped != b.clipped) return false;
  return !a.clipped || (a.clip.x == b.clip.x && a.clip.y == b.clip.y && a.clip.z == b.clip.z && a.clip.w == b.clip.w);
}

}  // namespace

void PlanUiDraws(const ImDrawData& data, UiDrawPlan& plan) {
  plan.indices.clear();
  plan.draws.clear();
  const ImVec2 o = data.DisplayPos, size = data.DisplaySize;
  uint32_t listVertex = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        UiDraw call;
        call.list = &list;
        call.callback = &cmd;
        plan.draws.push_back(call);
        continue;
      }
      if (cmd.ElemCount == 0 || cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size)) continue;
      const ImVec4 clip{std::max(cmd.ClipRect.x, o.x), std::max(cmd.ClipRect.y, o.y),
                        std::min(cmd.ClipRect.z, o.x + size.x), std::min(cmd.ClipRect.w, o.y + size.y)};
      if (clip.z <= clip.x || clip.w <= clip.y) continue;
      UiDraw draw;
      draw.texture = cmd.GetTexID();
      draw.clipped = !InsideClip(list, cmd, clip);
      if (draw.clipped) draw.clip = clip;
      draw.firstIndex = static_cast<uint32_t>(plan.indices.size());
      draw.indexCount = cmd.ElemCount;
      const uint32_t base = listVertex + cmd.VtxOffset;
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        plan.indices.push_back(base + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
      UiDraw* last = plan.draws.empty() ? nullptr : &plan.draws.back();
      if (last && !last->callback && last->texture == draw.texture && SameScissor(*last, draw))
        last->indexCount += draw.indexCount;
      else
        plan.draws.push_back(draw);
    }
    listVertex += static_cast<uint32_t>(list.VtxBuffer.Size);
  }
}

}  // namespace engine
