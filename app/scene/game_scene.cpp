/*
 * Builds the playable scene in two stages and wires its parts together through events.
 * BuildGameScene makes the systems, services, HUD, blob, level generator and flow controller, then
 * connects them: pointer and key input reach the flow controller and the blob, the blob reports
 * the end of a level to the flow controller, and the middle of the HUD's transition generates a
 * level. AttachGameFeedback then adds the components that react to play, such as effects, scoring
 * and the shop. They keep the address of the GameScene, so it must be in its final place before
 * that second stage.
 */
#include "app/scene/game_scene.h"

#include "app/content/blob.h"
#include "app/content/camera_rig.h"
#include "app/content/gate.h"
#include "app/content/obstacles.h"
#include "app/content/road_pieces.h"
#include "app/content/scenery.h"
#include "app/scene/difficulty.h"
#include "app/scene/feedback.h"
#include "app/scene/grace_cue.h"
#include "app/scene/hud_status.h"
#include "app/scene/level_scoring.h"
#include "app/scene/player_settings.h"
#include "app/scene/shop.h"
#include "app/scene/skill_feedback.h"
#include "app/scene/speed_feel.h"
#include "app/tuning_copy.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics_world.h"
#include "engine/services/services.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/game_logic.h"
#include "game/progress_store.h"
#include "game/save_system.h"
#include "game/sdk.h"
#include "level/generate_level.h"
#include "player/keyboard_drag.h"
#include "player/player.h"

using engine::Scene;
using engine::Transform;

namespace {

Transform* Folder(Scene& scene, const std::string& name) { return &scene.CreateObject(name)->transform(); }

// Pieces report pickups and losses to the blob; every clone is connected as it is made.
engine::Template<Jelly> ConnectedPiece(engine::Template<Jelly> base, Player* player) {
  // The returned template holds its own copy of base. That lets a caller wrap a template and store
  // the result back in the same variable without the wrapper calling itself.
  return [base, player](Scene& scene) {
    Jelly* piece = base(scene);
    piece->onCreate.AddFor(player, [](Player& p, Jelly* j) { p.AddJelly(j); });
    piece->onDead.AddFor(player, [](Player& p, Jelly* j) { p.SubtractJelly(j); });
    return piece;
  };
}

}  // namespace

// The result is returned by value, so no handler made here may capture the address of the local
// game. Handlers hold component pointers, copied event handles or the heap-allocated Hud instead.
GameScene BuildGameScene(Scene& scene, const Tuning& tuning) {
  engine::PhysicsWorld::Of(scene);
  scene.AddSystem(std::make_unique<engine::UiSystem>());
  scene.AddSystem(std::make_unique<engine::AnimatorSystem>());
  engine::EnsureServicesSystem(scene);

  GameScene game;
  // The scoring component does not exist until AttachGameFeedback, so its rules wait in the
  // GameScene and are handed over there.
  game.scoreRules.starMaxLosses = tuning.starMaxLosses;
  game.scoreRules.starGateShare = tuning.starGateShare;
  game.scoreRules.starPickupShare = tuning.starPickupShare;
  game.scoreRules.coinsPerWin = tuning.coinsPerWin;
  game.scoreRules.coinsPerStar = tuning.coinsPerStar;
  // The Hud lives on the heap because handlers below capture it by reference. Its address stays
  // the same when the GameScene is returned or moved, but the GameScene must outlive those
  // handlers' last call.
  game.hud = std::make_unique<content::Hud>();
  content::Hud& hud = *game.hud;

  // Start-up services and the progress store.
  scene.CreateObject("Services")->AddComponent<SDK>();
  game.saveSystem = scene.CreateObject("SaveSystem")->AddComponent<SaveSystem>();
  game.saveSystem->ApplyKey(ResolveSaveKey());
  game.progressStore = scene.CreateObject("ProgressStore")->AddComponent<ProgressStore>();

  Transform* road = Folder(scene, "Road");
  Transform* enemies = Folder(scene, "Obstacles");
  Transform* gates = Folder(scene, "Gates");
  Transform* markers = Folder(scene, "Markers");
  Transform* pickups = Folder(scene, "Pickups");
  // Shared by the blob and the pickup template, which both receive it as a parent for pieces.
  Transform* fallen = Folder(scene, "FallenPieces");

  // The blob, its camera and the HUD.
  content::CameraRig rig = content::BuildCameraRig(scene);
  // Has to run before the wiring below, which copies pointers out of hud into the blob, the flow
  // controller and the input handlers. Replacing a HUD element later would not update those
  // copies.
  content::BuildHud(scene, hud);
  Player* player = content::BuildBlob(scene, tuning, fallen);
  player->jelly = ConnectedPiece(player->jelly, player);
  // What the blob lost: every piece it gave up while running, the pieces of child slots lost
  // with it included; a free pickup dying on an obstacle is not one of them.
  player->onLoseJelly.Add([lost = game.onPieceLost](Jelly*) { lost->Invoke(); });
  // A null piece still counts as a loss in the handler above, but it has no position, so no hit is
  // raised for it. A piece without a renderer reports the default colour.
  player->onLoseJelly.Add([hit = game.onPieceHit](Jelly* j) {
    if (j) hit->Invoke(j->transform().Position(), j->jellyMr ? j->jellyMr->material().color : engine::Color{});
  });
  player->cameraParentT = rig.rig;
  player->cameraAnim = rig.cameraAnim;
  game.camera = rig.placement;
  rig.fade->target = &player->transform();
  player->tutorialBlob = hud.tutorialBlob;
  player->tutorialJelly = hud.tutorialJelly;
  player->progress = hud.progress;
  game.player = player;

  // The level generator and its templates.
  auto* level = scene.CreateObject("Level")->AddComponent<GenerateLevel>();
  level->roadSegments = content::MakeRoadSegments(tuning);
  level->roadParent = road;
  // Only a starting point for the group count, first obstacle distance, obstacle spacing, pair
  // threshold and gate spacing: the onGenerate handler below overwrites them through
  // ApplyDifficulty, working from its own copy of tuning.
  CopyTuning(tuning, *level);
  level->enemy = content::MakeObstacleTemplates();
  level->enemyParent = enemies;
  level->enemyFrame = content::MakeGateTemplate(tuning);
  level->enemyFrameParent = gates;
  level->reSkinGo = content::MakeMarkerTemplate();
  level->reSkinParent = markers;
  // The cast is unchecked, so the pickup template must build objects that really are Jelly. The
  // cast comes first because ConnectedPiece needs the Jelly events; the next line then converts
  // back to the JellyBase pointer that the generator's template returns.
  auto pickup = ConnectedPiece(
      [base = content::MakePickupTemplate(tuning, fallen)](Scene& s) { return static_cast<Jelly*>(base(s)); }, player);
  level->jellyGo = [pickup](Scene& s) -> JellyBase* { return pickup(s); };
  level->jellyParent = pickups;
  game.generateLevel = level;
  auto* scenery = scene.CreateObject("Scenery")->AddComponent<content::Scenery>();
  scenery->player = player;
  scenery->generator = level;

  // The game flow controller.
  auto* logic = scene.CreateObject("GameLogic")->AddComponent<GameLogic>();
  logic->menuAnim = hud.menuAnim;
  logic->levelText = hud.levelText;
  logic->generateLevel = level;
  logic->player = player;
  logic->transition1 = hud.transition1;
  CopyTuning(tuning, *logic);
  game.gameLogic = logic;

  // Connections.
  logic->onGenerate.Add(
      [tuning, level, player](int number) { ApplyDifficulty(DifficultyForLevel(tuning, number), *level, *player); });
  // One gesture is split between two receivers: the press goes to the flow controller, while the
  // drag and the click go to the blob. The keyboard handlers below must keep the same split.
  hud.dragPad->onDown.AddFor(logic, [](GameLogic& l) { l.OnDown(); });
  hud.dragPad->onDrag.AddFor(player, [](Player& p, engine::Vec2 v) { p.SetInput(v); });
  hud.dragPad->onClick.AddFor(player, [](Player& p) { p.OnUp(); });
  // The steering keys of a desktop window drive the same steps as the finger; Space presses the
  // continue button of a result panel.
  auto* keys = scene.CreateObject("KeyboardSteering")->AddComponent<KeyboardDrag>();
  // Lets the keyboard steering ask whether the pointer is already holding the pad.
  keys->fingerDown = [pad = hud.dragPad] { return pad->IsPressed(); };
  keys->onDown.AddFor(logic, [](GameLogic& l) { l.OnDown(); });
  keys->onDrag.AddFor(player, [](Player& p, engine::Vec2 v) { p.SetInput(v); });
  keys->onClick.AddFor(player, [](Player& p) { p.OnUp(); });
  keys->onConfirm.Add([&hud] {
    // At most one button fires per confirm, success being tried first. Missing, disabled or hidden
    // buttons are skipped, so confirming with no result panel open does nothing. Invoking onClick
    // runs the same handlers as a real press.
    for (engine::Button* button : {hud.successContinue, hud.failureContinue})
      if (button && button->interactable && button->gameObject().ActiveInHierarchy()) {
        button->onClick.Invoke();
        return;
      }
  });
  player->onEndLevel.AddFor(logic, [](GameLogic& l, bool success) { l.EndLevel(success); });
  player->onVolume.AddFor(level, [](GenerateLevel& l, float v) { l.SetVolume(v); });
  player->onActiveFrame.AddFor(level, [](GenerateLevel& l, bool a) { l.ActiveCubeFrame(a); });
  player->onValueFrame.AddFor(level, [](GenerateLevel& l, float v, float r) { l.SetVolumeRatio(v, r); });
  player->onRemoveJelly.AddFor(level, [](GenerateLevel& l, Jelly* j) { l.RemoveJelly(j); });
  // Both results lead to the same transition call; the buttons themselves pass on no difference
  // between a win and a loss.
  hud.successContinue->onClick.AddFor(logic, [](GameLogic& l) { l.Transition1(); });
  hud.failureContinue->onClick.AddFor(logic, [](GameLogic& l) { l.Transition1(); });
  // The road is replaced at the middle of the transition rather than at the button press, and the
  // menu animation is triggered only after the new level has been requested.
  hud.onTransitionMiddle.Add([logic, &hud] {
    logic->GenerateLevel();
    hud.menuAnim->SetTrigger("Menu");
  });
  return game;
}

// Call once, after BuildGameScene, with the GameScene already stored where it will stay: the
// components below keep its address. Each gets its game pointer before Connect, since Connect may
// read through it, as Feedback does to reach the blob's events.
void AttachGameFeedback(Scene& scene, GameScene& game) {
  game.hudStatus = scene.CreateObject("HudStatus")->AddComponent<HudStatus>();
  game.hudStatus->game = &game;
  game.hudStatus->Connect();
  game.feedback = scene.CreateObject("Feedback")->AddComponent<Feedback>();
  game.feedback->game = &game;
  game.feedback->camera = game.camera;
  game.feedback->Connect();
  auto* grace = scene.CreateObject("GraceCue")->AddComponent<GraceCue>();
  grace->player = game.player;
  grace->material = game.player->playerMat;
  game.graceCue = grace;
  game.speedFeel = scene.CreateObject("SpeedFeel")->AddComponent<SpeedFeel>();
  game.speedFeel->player = game.player;
  game.speedFeel->hudRoot = game.hud->pulse->transform().Parent();
  game.scoring = scene.CreateObject("LevelScoring")->AddComponent<LevelScoring>();
  game.scoring->game = &game;
  game.scoring->rules = game.scoreRules;
  game.scoring->Connect();
  game.skill = scene.CreateObject("SkillFeedback")->AddComponent<SkillFeedback>();
  game.skill->game = &game;
  game.skill->Connect();
  // The shop goes just under the haptic stand-in and the transition, which cover it.
  engine::Transform* root = game.hud->pulse->transform().Parent();
  // The glow's index is read once and used for both moves. If it is 5, the panel takes 5 and
  // pushes the glow to 6; then the open button takes 5, leaving the order button, panel, glow.
  // Swapping the two moves would put the button above the panel.
  const int under = game.hud->pulse->transform().SiblingIndex();
  game.shop = scene.CreateObject("Shop")->AddComponent<Shop>();
  game.shop->game = &game;
  game.shop->ui = content::BuildShop(scene, root);
  game.shop->ui.panel->transform().SetSiblingIndex(under);
  game.shop->ui.open->transform().SetSiblingIndex(under);
  game.shop->Connect();
  game.settings = scene.CreateObject("PlayerSettings")->AddComponent<PlayerSettings>();
  game.settings->game = &game;
  game.settings->Connect();
}
