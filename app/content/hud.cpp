#include "app/content/hud.h"

#include <algorithm>
#include "app/content/result_card.h"
#include "app/content/switch_rows.h"
#include "app/content/ui_parts.h"
#include "game/fps.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Scene;
using engine::Vec2;

namespace content {

namespace {

// White text with a dark outline, for text that lies over the scene.
engine::Text* SceneLabel(GameObject* go, const std::string& text, float size,
                         engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  engine::Text* t = Label(go, text, size, kWhite, align);
  t->outlineColor = kInk;
  t->outlineWidth = std::max(8.f, size * 0.1f);
  return t;
}

// Hidden / Shown by the bool "isActive", fading over a quarter second. It starts out of
// sight ("Off"), so a hint that was never shown does not fade out at the start of a level.
engine::Animator* HintAnimator(GameObject* hint) {
  hint->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  auto* anim = hint->AddComponent<engine::Animator>();
  anim->AddState("Off", 0.1f).Alpha(hint, 0.f, 0.f);
  anim->State("Off").AddTransition("Shown").If("isActive");
  anim->AddState("Hidden", 0.25f).Alpha(hint, 1.f, 0.f).Active(hint, true, 0.f);
  anim->AddState("Shown", 1.2f, true)
      .Alpha(hint, 0.85f, 1.f, 0.f, 0.6f, engine::Ease::InOut)
      .Alpha(hint, 1.f, 0.85f, 0.6f, 1.2f, engine::Ease::InOut);
  anim->State("Hidden").AddTransition("Shown").If("isActive");
  anim->State("Shown").AddTransition("Hidden").IfNot("isActive");
  return anim;
}

engine::Button* ContinueButton(Scene& scene, engine::Transform* panel, const std::string& caption, const Color& color) {
  GameObject* go = Element(scene, panel, "Continue", {0.5f, 0.f}, {0.f, 60.f}, {520.f, 150.f});
  Fill(go, color, 75.f);
  Label(Stretched(scene, &go->transform(), "Caption"), caption, 64.f, kWhite);
  return go->AddComponent<engine::Button>();
}

// A card in the upper half of the screen, clear of the blob below it.
// Its score rows (stars, their rules, coins) sit between the subtitle and the figures.
GameObject* ResultPanel(Scene& scene, engine::Transform* parent, const std::string& name, const std::string& title,
                        const std::string& subtitle, const Color& accent, engine::Text** stats) {
  GameObject* panel = Element(scene, parent, name, {0.5f, 1.f}, {0.f, -260.f}, {860.f, 1060.f});
  Fill(panel, kPanel, 60.f);
  Label(Element(scene, &panel->transform(), "Title", {0.5f, 1.f}, {0.f, -40.f}, {800.f, 120.f}), title, 88.f, accent);
  Label(Element(scene, &panel->transform(), "Subtitle", {0.5f, 1.f}, {0.f, -160.f}, {800.f, 70.f}), subtitle, 46.f,
        kInk);
  *stats =
      Label(Element(scene, &panel->transform(), "Stats", {0.5f, 1.f}, {0.f, -690.f}, {800.f, 150.f}), "", 40.f, kInk);
  panel->AddComponent<engine::CanvasGroup>();
  panel->SetActive(false);
  return panel;
}

}  // namespace

void BuildHud(Scene& scene, Hud& hud) {
  GameObject* canvasGo = scene.CreateObject("HUD");
  canvasGo->AddComponent<engine::Canvas>();
  canvasGo->AddComponent<RectTransform>()->StretchToParent();
  engine::Transform* root = &canvasGo->transform();

  // Bottom-most: the drag pad over the whole screen.
  hud.dragPad = Stretched(scene, root, "DragPad")->AddComponent<Joystick1>();

  // Level label and progress bar.
  hud.levelText = SceneLabel(Element(scene, root, "Level", {0.5f, 1.f}, {0.f, -70.f}, {700.f, 120.f}), "Level 1", 84.f);
  GameObject* bar = Element(scene, root, "Progress", {0.5f, 1.f}, {0.f, -210.f}, {720.f, 44.f});
  Fill(bar, Color{1.f, 1.f, 1.f, 0.45f}, 22.f);
  GameObject* fill = Stretched(scene, &bar->transform(), "Fill");
  hud.progress = Fill(fill, kPink, 22.f);
  hud.progress->fillAmount = 0.f;

  // Steering hints.
  GameObject* hintBlob = Element(scene, root, "HintBlob", {0.5f, 0.f}, {0.f, 330.f}, {1000.f, 200.f});
  SceneLabel(hintBlob, "<   Drag to dodge   >", 66.f);
  hud.tutorialBlob = HintAnimator(hintBlob);
  GameObject* hintJelly = Element(scene, root, "HintJelly", {0.5f, 0.f}, {0.f, 330.f}, {1000.f, 260.f});
  SceneLabel(hintJelly, "Drag up: tall and thin\nDrag down: low and wide", 60.f);
  hud.tutorialJelly = HintAnimator(hintJelly);

  // Menu: tap to play, then the result panels.
  GameObject* menu = Stretched(scene, root, "Menu");
  // In the upper part of the screen, under the progress bar: the blob stands in the lower
  // part on every screen shape, and the result cards that take this place hide it.
  GameObject* tap = Element(scene, &menu->transform(), "TapToPlay", {0.5f, 1.f}, {0.f, -550.f}, {1000.f, 160.f});
  tap->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};  // its pulse grows from the middle
  SceneLabel(tap, "Tap to play", 92.f);
  tap->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  hud.tapToPlay = tap;
  GameObject* success = ResultPanel(scene, &menu->transform(), "Success", "Level complete!", "The jelly made it",
                                    kDeepPink, &hud.successStats);
  hud.successContinue = ContinueButton(scene, &success->transform(), "Next level", kDeepPink);
  GameObject* failure = ResultPanel(scene, &menu->transform(), "Failure", "Out of jelly", "Every piece is gone",
                                    kDeepViolet, &hud.failureStats);
  hud.failureContinue = ContinueButton(scene, &failure->transform(), "Try again", kDeepViolet);
  AddScoreRows(scene, *success, *failure, hud);

  auto* menuAnim = menu->AddComponent<engine::Animator>();
  // The menu shows "Tap to play" whatever state it comes from (a restart leaves "Game" with
  // the label faded out).
  menuAnim->AddState("Menu", 1.4f, true)
      .Active(tap, true)
      .Alpha(tap, 1.f, 1.f)
      .Active(success, false)
      .Active(failure, false)
      .Scale(tap, {1.f, 1.f, 1.f}, {1.08f, 1.08f, 1.f}, 0.f, 0.7f, engine::Ease::InOut)
      .Scale(tap, {1.08f, 1.08f, 1.f}, {1.f, 1.f, 1.f}, 0.7f, 1.4f, engine::Ease::InOut);
  menuAnim->AddState("Game", 0.2f).Alpha(tap, 1.f, 0.f).Active(tap, false, 0.2f);
  menuAnim->AddState("Success", 0.35f)
      .Active(tap, false)
      .Active(success, true)
      .Alpha(success, 0.f, 1.f)
      .Scale(success, {0.8f, 0.8f, 1.f}, {1.f, 1.f, 1.f}, 0.f, 0.35f, engine::Ease::Out);
  menuAnim->AddState("Failure", 0.35f)
      .Active(tap, false)
      .Active(failure, true)
      .Alpha(failure, 0.f, 1.f)
      .Scale(failure, {0.8f, 0.8f, 1.f}, {1.f, 1.f, 1.f}, 0.f, 0.35f, engine::Ease::Out);
  menuAnim->AddAnyStateTransition("Game").Trigger("Game");
  menuAnim->AddAnyStateTransition("Success").Trigger("Success");
  menuAnim->AddAnyStateTransition("Failure").Trigger("Failure");
  menuAnim->AddAnyStateTransition("Menu").Trigger("Menu");
  hud.menuAnim = menuAnim;

  // Counters under the progress bar, shown during play.
  hud.piecesText = SceneLabel(Element(scene, root, "Pieces", {0.f, 1.f}, {180.f, -250.f}, {420.f, 80.f}), "", 54.f,
                              engine::TextAnchor::MiddleLeft);
  hud.pickupsText = SceneLabel(Element(scene, root, "Pickups", {1.f, 1.f}, {-180.f, -250.f}, {420.f, 80.f}), "", 54.f,
                               engine::TextAnchor::MiddleRight);

  // Pause: a round button at the top right, and an overlay that stops the run. The button
  // takes touches on a square larger than its disc (at least 44 CSS pixels on a small phone).
  GameObject* pause = Element(scene, root, "Pause", {1.f, 1.f}, {-20.f, -20.f}, {170.f, 170.f});
  GameObject* disc = Element(scene, &pause->transform(), "Disc", {0.5f, 0.5f}, {0.f, 0.f}, {136.f, 136.f});
  Fill(disc, kInk, 68.f);
  Label(Stretched(scene, &disc->transform(), "Caption"), "II", 62.f, kWhite);
  hud.pauseButton = pause->AddComponent<engine::Button>();
  pause->SetActive(false);
  GameObject* paused = Stretched(scene, root, "Paused");
  Fill(paused, Color{0.16f, 0.09f, 0.24f, 0.55f});
  paused->AddComponent<engine::Button>();  // takes every touch, so nothing reaches the drag pad
  GameObject* pausedCard = Element(scene, &paused->transform(), "Card", {0.5f, 0.5f}, {0.f, 120.f}, {760.f, 640.f});
  Fill(pausedCard, kPanel, 60.f);
  Label(Element(scene, &pausedCard->transform(), "Title", {0.5f, 1.f}, {0.f, -60.f}, {700.f, 130.f}), "Paused", 92.f,
        kInk);
  auto choice = [&](const std::string& name, const std::string& caption, float y, const Color& color) {
    GameObject* go = Element(scene, &pausedCard->transform(), name, {0.5f, 1.f}, {0.f, y}, {520.f, 150.f});
    Fill(go, color, 75.f);
    Label(Stretched(scene, &go->transform(), "Caption"), caption, 64.f, kWhite);
    return go->AddComponent<engine::Button>();
  };
  hud.resumeButton = choice("Resume", "Resume", -230.f, kDeepPink);
  hud.restartButton = choice("Restart", "Restart", -420.f, kDeepViolet);
  AddSwitchRows(scene, *pausedCard, hud);
  paused->SetActive(false);
  hud.pausePanel = paused;

  // The notice card: at the foot of the screen, under the hints and clear of the blob.
  GameObject* notice = Element(scene, root, "Notice", {0.5f, 0.f}, {0.f, 90.f}, {1000.f, 210.f});
  Fill(notice, kInk, 44.f);
  hud.noticeText = Label(Stretched(scene, &notice->transform(), "Text"), "", 58.f, kWhite);
  hud.notice = notice->AddComponent<engine::CanvasGroup>();
  hud.notice->blocksRaycasts = false;
  notice->SetActive(false);

  // The haptic stand-in: a glow along the screen's edges that never takes a touch and leaves
  // the middle of the picture, and every text, as it is.
  GameObject* pulse = Stretched(scene, root, "Pulse");
  hud.pulse = Fill(pulse, Color{1.f, 1.f, 1.f, 0.f});
  hud.pulse->frameWidth = 22.f;
  pulse->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;

  // Transition: a pink fade that covers the screen while the next level is built.
  GameObject* fade = Stretched(scene, root, "Transition");
  Fill(fade, Color{1.f, 0.72f, 0.82f, 1.f});
  auto* fadeGroup = fade->AddComponent<engine::CanvasGroup>();
  fadeGroup->alpha = 0.f;
  fadeGroup->blocksRaycasts = false;
  auto* transition = fade->AddComponent<engine::Animator>();
  transition->AddState("Idle", 0.1f).Alpha(fade, 0.f, 0.f);
  transition->AddState("Play", 0.9f)
      .Alpha(fade, 0.f, 1.f, 0.f, 0.35f, engine::Ease::In)
      .Alpha(fade, 1.f, 0.f, 0.55f, 0.9f, engine::Ease::Out)
      .AddEvent(0.45f, [&hud] { hud.onTransitionMiddle.Invoke(); });
  transition->AddAnyStateTransition("Play").Trigger("Play");
  transition->State("Play").AddTransition("Idle").ExitTime(1.f);
  hud.transition1 = transition;

  hud.fpsText = SceneLabel(Element(scene, root, "Fps", {0.f, 1.f}, {24.f, -20.f}, {260.f, 60.f}), "", 36.f,
                           engine::TextAnchor::UpperLeft);
  hud.fpsText->gameObject().AddComponent<Fps>()->fpsTextUi = hud.fpsText;
  // A developer's reading: the programs show it when asked.
  hud.fpsText->gameObject().SetActive(false);
}

}  // namespace content
