/*
 * Builds a playable level cycle in one constructor, then lets a test drive it by touches and
 * obstacles and check the save file and analytics log. A touch goes from the pad to the flow
 * controller, the player reports the end of a run back to it, and the transition animator calls it
 * half way through to generate a level. The data folder and the services are process-wide, so only
 * one FlowScene should be alive at a time.
 */
#pragma once
// The game's level cycle assembled as the real scene assembles it, on the test road pieces:
// progress store, game flow controller, level generator, player with its slots and pieces,
// the steering pad that takes the touch, the menu and transition animators, physics, UI and
// animation systems. Every file goes to a temporary data folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/game_logic.h"
#include "game/save_system.h"
#include "level/generate_level.h"
#include "level/level_templates.h"
#include "player/jelly.h"
#include "player/joystick1.h"
#include "player/player.h"
#include "player/slot.h"
#include "support/temp_dir.h"

namespace flow_test {

using engine::Vec3;

// The test finish piece with a trigger tagged "Finish" around its middle point.
inline engine::Template<RoadSegment> FinishWithTrigger(engine::Template<RoadSegment> piece) {
  // The piece is captured by value, so the caller may overwrite its own template with this
  // wrapper, which still calls the earlier one.
  return [piece](engine::Scene& scene) {
    RoadSegment* seg = piece(scene);
    auto* trigger = scene.CreateObject("finishTrigger", &seg->transform());
    trigger->tag = "Finish";
    trigger->transform().SetLocalPosition({0, 10, 0});
    auto* box = trigger->AddComponent<engine::BoxCollider>();
    box->size = Vec3(6.f);
    box->isTrigger = true;
    return seg;
  };
}

// Member order matters: the runner refers to the scene, and the temporary folder, declared first,
// is destroyed last, after the scene. The component pointers are not owned here; the scene created
// the components. Several callbacks capture this, so an instance must not be copied or moved.
struct FlowScene {
  TempDir dir;
  SaveKey key{ParseSaveKeyHex("5e5e5e5e01020304", "key"), ParseSaveKeyHex("0a0b0c0d0e0f1011", "iv")};
  engine::LogCapture log;
  engine::Scene scene;
  engine::HeadlessRunner run{scene};

  SaveSystem* store = nullptr;
  GameLogic* logic = nullptr;
  GenerateLevel* level = nullptr;
  Player* player = nullptr;
  Joystick1* pad = nullptr;
  engine::Text* label = nullptr;
  engine::Animator* menu = nullptr;
  engine::Animator* transition = nullptr;
  // Counted in the transition's Play event, so a test that calls logic->GenerateLevel() directly
  // leaves it unchanged.
  int generated = 0;  // level transitions that called GenerateLevel

  // `initial` is put straight into the store's record and no file is written for it.
  // `existingFile` is the raw content of a save file, put on disk before the store is created;
  // when it is empty no file is made.
  explicit FlowScene(SaveData initial = {0, 0}, const std::string& existingFile = "") {
    engine::DataFolder::Set(dir.Path());
    engine::Services::Get().Reset();  // a fresh local analytics log in this folder
    if (!existingFile.empty()) {
      std::filesystem::create_directories(dir.Path() + "/Save");
      WriteFile(SaveFile(), existingFile);
    }
    engine::PhysicsWorld::Of(scene);
    scene.AddSystem(std::make_unique<engine::UiSystem>());
    scene.AddSystem(std::make_unique<engine::AnimatorSystem>());

    // The flow controller is created before the store: the store still loads first.
    logic = scene.CreateObject("GameLogic")->AddComponent<GameLogic>();
    store = scene.CreateObject("SaveSystem")->AddComponent<SaveSystem>();
    // The same key decodes the file in OnDisk, so a test reads exactly what the store was set up
    // to write.
    store->ApplyKey(key);
    store->save = initial;

    BuildLevel();
    BuildPlayer();
    BuildUi();

    // The wiring comes after the three builders because they fill in these pointers; any earlier,
    // logic would receive nulls and pad and player could not be dereferenced. No frame runs in the
    // constructor, so the scene is first stepped with everything connected.
    logic->generateLevel = level;
    logic->player = player;
    logic->levelText = label;
    logic->menuAnim = menu;
    logic->transition1 = transition;
    pad->onDown.Add([this] { logic->OnDown(); });
    player->onEndLevel.Add([this](bool result) { logic->EndLevel(result); });
  }

  // This body runs before the members are destroyed, so the shared services and folder setting are
  // put back while the temporary folder still exists.
  ~FlowScene() {
    engine::Services::Get().Reset();
    engine::DataFolder::Set("");
  }

  void BuildLevel() {
    level = scene.CreateObject("level")->AddComponent<GenerateLevel>();
    level->roadSegments = level_test::RoadPieces(false);
    // Must follow the assignment of roadSegments, since the wrapper keeps whatever finish template
    // is there at this moment.
    level->roadSegments.finish = FinishWithTrigger(level->roadSegments.finish);
    level->roadParent = &scene.CreateObject("road")->transform();
    level->enemyParent = &scene.CreateObject("enemies")->transform();
    level->enemyFrameParent = &scene.CreateObject("gates")->transform();
    level->reSkinParent = &scene.CreateObject("markers")->transform();
    level->jellyParent = &scene.CreateObject("pickups")->transform();
    level->enemy = {level_test::Obstacle(0), level_test::Obstacle(1), level_test::Obstacle(2)};
    level->enemyFrame = level_test::Gate();
    level->reSkinGo = level_test::Marker();
    level->jellyGo = level_test::Pickup();
    // Each minimum and maximum below differ by just one, which keeps the generated road short and
    // its make-up nearly the same from run to run.
    level->countGroup = 2;
    level->minCountSegment = 2;
    level->maxCountSegment = 3;
    level->minCountForwardInTurn = 100;
    level->maxCountForwardInTurn = 101;
    level->minCountJelly = 0;
    level->maxCountJelly = 1;
  }

  void BuildPlayer() {
    auto* blob = scene.CreateObject("blob");
    blob->tag = "Player";
    blob->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    blob->AddComponent<engine::Rigidbody>()->isKinematic = true;
    player = blob->AddComponent<Player>();
    player->playerGo = blob;
    player->playerT = &blob->transform();
    // The original hit rules: one hit on a one-piece blob ends the run.
    player->hitGraceSeconds = 0.f;
    player->hitMaxShare = 1.f;
    player->hitTakesChildren = true;
    player->hitCostGrowsWithVolume = true;
    // Two slots sit 0.3 to either side of the blob's centre and 0.5 above it. Each gets its own
    // animation flag name, slot0 or slot1, matching its object's name.
    for (int i = 0; i < 2; ++i) {
      auto* slotGo = scene.CreateObject("slot" + std::to_string(i), &blob->transform());
      slotGo->transform().SetLocalPosition({i == 0 ? -0.3f : 0.3f, 0.5f, 0.f});
      auto* slot = slotGo->AddComponent<Slot>();
      slot->slotT = &slotGo->transform();
      slot->animBoolName = "slot" + std::to_string(i);
      player->blobSlots.push_back(slot);
    }
    // A local copy lets the piece template capture the player pointer itself instead of this
    // fixture.
    Player* p = player;
    player->jelly = [p](engine::Scene& s) {
      auto* go = s.CreateObject("piece");
      auto* j = go->AddComponent<Jelly>();
      j->jellyGo = go;
      j->jellyT = &go->transform();
      go->AddComponent<engine::SphereCollider>()->radius = 0.3f;
      auto* rb = go->AddComponent<engine::Rigidbody>();
      rb->isKinematic = true;
      j->jelleRb = rb;
      j->volume = 0.1f;
      // A dying piece hands itself back to the player, which takes it off through SubtractJelly.
      // Without this link the player would not be told of the loss.
      j->onDead.Add([p](Jelly* piece) { p->SubtractJelly(piece); });
      return j;
    };
    // The player is given the rig, not the camera. The camera is a child of it, 4 up and 6 back
    // and tilted by 20 degrees, so it keeps that offset however the rig moves.
    auto* rig = scene.CreateObject("cameraRig");
    player->cameraParentT = &rig->transform();
    auto* cam = scene.CreateObject("camera", &rig->transform());
    cam->tag = "MainCamera";
    cam->transform().SetLocalPosition({0.f, 4.f, -6.f});
    cam->transform().SetLocalEulerAngles({20.f, 0.f, 0.f});
    cam->AddComponent<engine::Camera>();
  }

  void BuildUi() {
    auto* canvasGo = scene.CreateObject("Canvas");
    canvasGo->AddComponent<engine::Canvas>();
    canvasGo->AddComponent<engine::RectTransform>();
    auto* padGo = scene.CreateObject("pad", &canvasGo->transform());
    // The pad fills the whole canvas, so the press that Touch makes at the screen's centre falls
    // within it.
    padGo->AddComponent<engine::RectTransform>()->StretchToParent();
    pad = padGo->AddComponent<Joystick1>();
    auto* labelGo = scene.CreateObject("levelText", &canvasGo->transform());
    labelGo->AddComponent<engine::RectTransform>();
    label = labelGo->AddComponent<engine::Text>();

    // Menu: waiting -> "Game" -> playing; "Success" / "Failure" from any state.
    menu = scene.CreateObject("menu", &canvasGo->transform())->AddComponent<engine::Animator>();
    menu->AddState("Menu", 0.5f, true);
    menu->AddState("Game", 0.5f, true);
    menu->AddState("Success", 0.5f);
    menu->AddState("Failure", 0.5f);
    // Game can be entered from Menu alone, so a new run needs the menu to have come back there
    // first.
    menu->State("Menu").AddTransition("Game").Trigger("Game");
    menu->AddAnyStateTransition("Success").Trigger("Success");
    menu->AddAnyStateTransition("Failure").Trigger("Failure");
    // Success and Failure return to Menu by exit time, with no trigger from the game.
    menu->State("Success").AddTransition("Menu").ExitTime(1.f);
    menu->State("Failure").AddTransition("Menu").ExitTime(1.f);

    // Transition: "Play" covers the screen and, half way, generates the next level.
    transition = scene.CreateObject("transition", &canvasGo->transform())->AddComponent<engine::Animator>();
    transition->AddState("Idle", 1.f, true);
    // The callback reads logic when the event fires, not when the state is built. Returning to
    // Idle by exit time lets a later Play trigger start the state, and its event, afresh.
    transition->AddState("Play", 0.5f).AddEvent(0.25f, [this] {
      ++generated;
      logic->GenerateLevel();
    });
    transition->AddAnyStateTransition("Play").Trigger("Play");
    transition->State("Play").AddTransition("Idle").ExitTime(1.f);
  }

  std::string SaveFile() const { return dir.Path() + "/Save/Save.save"; }
  // Decodes the file anew at each call, so it shows what was really written and not the record
  // held in store->save.
  SaveData OnDisk() const { return savecodec::DecodeFile(ReadFile(SaveFile()), key.Key(), key.Iv()); }

  // The analytics lines so far, as "status:level".
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    std::istringstream lines(ReadFile(dir.Path() + "/analytics.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      // The offsets are the lengths of the searched markers, 10 and 16 characters, so each
      // position lands on the first character of the value. A line with "status":"a" and
      // "progression":["b" gives a:b; just the first progression entry is taken.
      const auto status = line.find("\"status\":\"") + 10;
      const auto name = line.find("\"progression\":[\"") + 16;
      out.push_back(line.substr(status, line.find('"', status) - status) + ":" +
                    line.substr(name, line.find('"', name) - name));
    }
    return out;
  }

  // A touch in the middle of the screen, taken at the next frame.
  void Touch() {
    const engine::Vec2 mid{scene.screen.width * 0.5f, scene.screen.height * 0.5f};
    run.PointerDown(mid);
    // A frame between press and release lets the game see them as separate events. One Touch
    // therefore advances the scene by two frames, which matters to tests that count time.
    run.Frame();
    run.PointerUp(mid);
    run.Frame();
  }

  // An obstacle on the road's centre line, `distance` units along the track.
  void ObstacleAhead(float distance) {
    // Measured from the player's present place: at distance 12, an argument of 5 samples the track
    // at 17. The constructor does not set player->interpolation, so call this only once the game
    // has a track for the player.
    FollowPoint at(player->followPoint.distance + distance);
    player->interpolation->GetFollowerPosition(at);
    auto* go = scene.CreateObject("obstacle");
    go->tag = "Enemy";
    // Only the position is taken from the track; the box keeps its default rotation even where the
    // road turns.
    go->transform().SetPosition(at.position);
    go->AddComponent<engine::BoxCollider>()->size = Vec3(3.f);
  }
};

}  // namespace flow_test
