/*
 * Lays out a gate around its opening and plays the pass effect. The setters store their values and
 * end in the private SetValues, which derives the scales and positions of the pillars and bar.
 * SetCubeValues reads those scales back to judge the preview, so it relies on an earlier layout.
 * The effect copies the laid-out frame to a second set of parts and animates that over several
 * frames.
 */
#include "level/enemy_frame.h"

#include "engine/core/scene.h"

using engine::Vec3;

void EnemyFrame::SetVolume(float v) {
  if (!isActive) return;
  _volume = v;
  SetValues();
}

void EnemyFrame::SetRatio(float r) {
  if (!isActive) return;
  _ratio = r;
  SetValues();
}

void EnemyFrame::SetThickness(float t) {
  if (!isActive) return;
  _thickness = t;
  SetValues();
}

void EnemyFrame::SetOffset(float o) {
  if (!isActive) return;
  _offset = o;
  SetValues();
}

void EnemyFrame::SetValues(float thickness, float volume, float ratio) {
  if (!isActive) return;
  _thickness = thickness;
  _volume = volume;
  _ratio = ratio;
  SetValues();
}

void EnemyFrame::SetValues() {
  if (!isActive) return;
  const float t = _thickness, o = _offset;
  // The area stays _volume squared at any ratio: volume 1 and ratio 2 give 0.5 wide by 2 high.
  // _ratio must not be zero.
  const float w = _volume / _ratio;  // opening width without clearance
  const float h = _volume * _ratio;  // opening height without clearance
  lCube->SetLocalScale({t, o + h, t});
  RCube->SetLocalScale({t, o + h, t});
  // Covers the opening, both clearances and both pillars: w = 1, t = 0.4 and o = 0.18 give 1 + 0.8
  // + 0.36 = 2.16.
  TCube->SetLocalScale({w + 2.f * t + 2.f * o, t, t});
  // Distance to a pillar's centre, 0.88 with those numbers, which puts its inner face at 0.68,
  // half the clear width.
  const float side = o + (t * 0.5f + w * 0.5f);
  // A box scales about its centre, so y at half its height keeps its foot on the road.
  lCube->SetLocalPosition({-side, (o + h) * 0.5f, 0.f});
  RCube->SetLocalPosition({side, (o + h) * 0.5f, 0.f});
  TCube->SetLocalPosition({0.f, o + (t * 0.5f + h), 0.f});
}

// Does not test isActive itself; GenerateLevel::SetVolumeRatio does so before calling.
void EnemyFrame::SetCubeValues(float volume, float ratio) {
  const Vec3 preview{volume / ratio, volume * ratio, _thickness - 0.1f};
  cubeT->SetLocalScale(preview);
  // Strict on both axes: a preview exactly the size of the clear opening does not fit.
  const bool fits = preview.x < TCube->LocalScale().x - 2.f * _thickness && preview.y < lCube->LocalScale().y;
  if (cubeAnim) cubeAnim->SetFloat("isTry", fits ? 0.f : 1.f);
}

void EnemyFrame::Effect() {
  if (isAnimEffect) return;
  StartTask(EffectAnim());
}

engine::FrameTask EnemyFrame::EffectAnim() {
  float e = 0.f;
  isAnimEffect = true;
  // The effect copy's renderers; a gate with fewer renderers simply recolours fewer parts.
  std::vector<engine::MeshRenderer*> tinted;
  for (size_t i = 3; i < 6 && i < enemyMr.size(); ++i)
    if (enemyMr[i]) tinted.push_back(enemyMr[i]);
  // The copy is taken once, so a later layout of the frame does not reach a running effect.
  lCube2->SetLocalScale(lCube->LocalScale());
  RCube2->SetLocalScale(RCube->LocalScale());
  TCube2->SetLocalScale(TCube->LocalScale());
  lCube2->SetLocalPosition(lCube->LocalPosition());
  RCube2->SetLocalPosition(RCube->LocalPosition());
  TCube2->SetLocalPosition(TCube->LocalPosition());
  lCube2->gameObject().SetActive(true);
  RCube2->gameObject().SetActive(true);
  TCube2->gameObject().SetActive(true);

  const float duration = timeEffectAnim;
  // The test comes before the increment, so the last step may take e past the duration.
  while (isAnimEffect && e <= duration) {
    e += time().deltaTime;
    // A zero duration would divide by zero, so it goes straight to the end state.
    const float progress = duration > 0.f ? e / duration : 1.f;
    parentCube2->SetLocalScale(Vec3(1.f) * (1.f + scaleKof * progress));
    // Only the colour is clamped: with both defaults at 0.6, e = 0.66 scales by 1.66 while the
    // colour rests at color2.
    const float f = engine::Clamp01(progress);
    const engine::Color c{color1.r + (color2.r - color1.r) * f, color1.g + (color2.g - color1.g) * f,
                          color1.b + (color2.b - color1.b) * f, color1.a + (color2.a - color1.a) * f};
    for (engine::MeshRenderer* mr : tinted) mr->material().SetColor("_Color", c);
    co_await engine::NextFrame();
  }
  isAnimEffect = false;
  // parentCube2 keeps its last scale; the first step of the next run sets it anew.
  lCube2->gameObject().SetActive(false);
  RCube2->gameObject().SetActive(false);
  TCube2->gameObject().SetActive(false);
}
