#pragma once
// Plans the GL draws of Dear ImGui's draw lists: all lists go into one vertex and one index
// buffer (the indices counted from the first vertex of all, so no draw needs a base vertex),
// and neighbouring commands that use the same texture and the same scissor become one draw.
// A command whose vertices all lie inside its clip rectangle (but for the anti-aliased fringe
// of a shape) needs no scissor of its own, so commands of different windows merge too. Nothing here calls GL.
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace engine {

struct UiDraw {
  ImTextureID texture = nullptr;
  bool clipped = false;             // scissor to `clip`, else to the whole display
  ImVec4 clip{0.f, 0.f, 0.f, 0.f};  // display coordinates (x0, y0, x1, y1), clipped to the display
  uint32_t firstIndex = 0, indexCount = 0;
  // A user callback of `list` to run at this place instead of a draw.
  const ImDrawList* list = nullptr;
  const ImDrawCmd* callback = nullptr;
};

struct UiDrawPlan {
  std::vector<uint32_t> indices;  // of all lists, into their vertices back to back
  std::vector<UiDraw> draws;
};

// Fills `plan` (its storage is reused) from `data`.
void PlanUiDraws(const ImDrawData& data, UiDrawPlan& plan);

}  // namespace engine
