/*
 * Backs a folder of the in-memory file system with IndexedDB through Emscripten's IDBFS. Mounting
 * reads the stored files in asynchronously and reports back through an exported C function; later
 * calls copy the folder out. State shared by both directions lives on the page's Module object, so
 * mounting must come before any copy can happen.
 */
#include "engine/platform/web/web_storage.h"

#include <emscripten/emscripten.h>

namespace engine {

namespace {

void (*whenReady)(bool) = nullptr;

// clang-format off
EM_JS(void, MountIndexedDb, (const char* folder), {
  var path = UTF8ToString(folder);
  try { FS.mkdirTree(path); } catch (e) {}
  Module.jellyrunStorage = {busy: true, again: false, persistent: false};
  var done = function(ok) {
    if (!ok && typeof Module.jellyrunNotice === "function")
      Module.jellyrunNotice("This browser keeps no data for the page (private browsing?), so your progress will not be saved. You can still play.");
    Module.jellyrunStorage.busy = false;
    // Set before the ready call below, so a PersistFolder made from that callback already sees the
    // final state.
    Module.jellyrunStorage.persistent = ok;
    _jellyrun_platform_storage_ready(ok ? 1 : 0);
  };
  try {
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    console.warn("Jelly Run: no lasting storage in this browser; progress lasts until the page closes (" + e + ")");
    done(false);
    return;
  }
  FS.syncfs(true, function(err) {
    // A failed read leaves persistent false, so later copies are skipped and cannot replace stored
    // files with the fresh folder.
    if (err) console.warn("Jelly Run: the stored progress could not be read; starting afresh (" + err + ")");
    done(!err);
  });
});
// clang-format on

// clang-format off
EM_JS(void, SyncToIndexedDb, (), {
  var s = Module.jellyrunStorage;
  if (!s || !s.persistent) return;
  if (s.busy) { s.again = true; return; }
  var run = function() {
    s.busy = true;
    // Cleared before the copy starts, so only calls made during it ask for another; three such
    // calls still cause one more run.
    s.again = false;
    FS.syncfs(false, function(err) {
      s.busy = false;
      if (err) console.error("Jelly Run: the progress could not be stored (" + err + ")");
      if (s.again) run();
    });
  };
  run();
});
// clang-format on

}  // namespace

void MountPersistentFolder(const std::string& folder, void (*ready)(bool)) {
  whenReady = ready;
  MountIndexedDb(folder.c_str());
}

void PersistFolder() { SyncToIndexedDb(); }

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void jellyrun_platform_storage_ready(int persistent) {
  if (auto ready = engine::whenReady) {
    // Cleared before the call, so the callback runs once per mount and may itself start a new one.
    engine::whenReady = nullptr;
    ready(persistent != 0);
  }
}
