// The browser test of the web build: headless Chromium as a phone (390 x 844, touch) loads
// the page, sees a first frame, taps to start, plays with touch drags until a result panel
// shows, continues, reloads and finds the level it had reached (the save lasted), and sees
// no error in the console on the way. While it plays it counts what each frame asks of
// WebGL: no state read-back, and few calls and draws. Prints "N passed, N failed"; exits 1 on a failure.
// With --jelly-mesh PATH (the native toolkit command) it also checks that a metaball mesh built
// in the page is bit-identical to the native build's: the same ball list, the same fingerprint.
//   node web/browser_test.mjs [SITE_DIR] [--shots DIR] [--seed N] [--jelly-mesh PATH]
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { installGlProbe, takeGlFrames } from "./gl_probe.mjs";
import { Finger, canvasOrigin, launchPhone, playToResult, readGame, serveSite, sleep, waitInPage } from "./page_session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const shotsAt = argv.indexOf("--shots");
const shots = shotsAt >= 0 ? resolve(argv[shotsAt + 1]) : null;
const jellyMeshAt = argv.indexOf("--jelly-mesh");
const jellyMesh = jellyMeshAt >= 0 ? resolve(argv[jellyMeshAt + 1]) : null;
const optionValues = new Set([shotsAt + 1, argv.indexOf("--seed") + 1, jellyMeshAt + 1].filter((i) => i > 0));
const site = resolve(argv.find((a, i) => !a.startsWith("--") && !optionValues.has(i)) || join(here, "..", "build-web", "site"));

const seedAt = argv.indexOf("--seed");
const seed = seedAt >= 0 ? Number(argv[seedAt + 1]) : 3;
const results = [];
function check(name, ok, detail = "") {
  results.push({ name, ok: !!ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ` (${detail})` : ""}`);
  return !!ok;
}

const consoleErrors = [];
const server = await serveSite(site);
const { browser, page, cdp } = await launchPhone();
page.on("console", (m) => { if (m.type() === "error") consoleErrors.push(m.text()); });
page.on("pageerror", (e) => consoleErrors.push(`uncaught: ${e.message}`));
// Requests the offline worker answers show as aborted on the page's side; those are not failures.
page.on("requestfailed", (r) => {
  const why = r.failure() ? r.failure().errorText : "";
  if (why !== "net::ERR_ABORTED") consoleErrors.push(`request failed: ${r.url()} ${why}`);
});
const finger = new Finger(cdp);
const shot = async (name) => { if (shots) await page.screenshot({ path: join(shots, `${name}.png`) }); };
if (shots) await mkdir(shots, { recursive: true });

const firstFrame = () => window.Module && typeof Module._jellyrun_frames === "function" && Module._jellyrun_frames() > 0;
const centre = async () => {
  const o = await canvasOrigin(page);
  return { x: o.x + o.width / 2, y: o.y + o.height / 2 };
};

try {
  // A fixed seed and a fixed game step: the same roads and the same play every run, on a
  // slow machine as on a fast one.
  await installGlProbe(page);
  await page.goto(`${server.url}?seed=${seed}&fixed-step`, { waitUntil: "load" });
  const drawn = await waitInPage(page, firstFrame, 60000);
  const g0 = drawn ? await readGame(page) : null;
  check("the page draws its first frame", drawn && g0 && g0.state === 0, g0 ? `state ${g0.state}` : "no frame in 60 s");
  check("a fresh phone starts at level 1", g0 && g0.level === 1, g0 ? `level ${g0.level}` : "");
  const size = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio };
  });
  // Backed at the phone's pixel density, at most two device pixels per CSS pixel.
  const backing = Math.min(size.dpr, 2);
  check("the canvas fills the phone's screen at its pixel density (at most 2)",
    size.cw === 390 && size.ch === 844 && size.w === Math.round(390 * backing) && size.h === Math.round(844 * backing),
    `${size.cw}x${size.ch} CSS, ${size.w}x${size.h} pixels at ${size.dpr} device pixels per CSS pixel`);
  await sleep(500);
  await shot("1-start");

  // The autopilot moves the finger and the page gets each move as a touch event: its first
  // touch starts the level, then it drags to steer until a result panel shows. The taps
  // (continue, the next level) come through the browser's own touch input. A failure
  // is played again (at most three levels) so that the reload below has a raised level
  // to find.
  let result = null;
  let levelBefore = g0 ? g0.level : 1;
  let dragShot = false;
  let startedByTouch = false;
  let playFrames = null;
  for (let attempt = 0; attempt < 3 && g0; ++attempt) {
    await takeGlFrames(page);
    result = await playToResult(page, 600000, async (seconds, down, state) => {
      if (!startedByTouch && down) startedByTouch = state === 1;
      if (!dragShot && seconds > 4 && down) {
        dragShot = true;
        await shot("2-drag");
      }
    });
    if (result !== 2 && result !== 3) await shot("3-no-result");
    if (attempt === 0) {
      playFrames = await takeGlFrames(page);
      check("the first touch starts the level", startedByTouch);
      check("touch drags play the level to a result panel", result === 2 || result === 3, `state ${result}`);
    }
    if (result !== 2 && result !== 3) break;
    await sleep(1200);  // the panel's animation
    await shot(result === 2 ? "3-success" : "3-failure");
    const p = await page.evaluate(() => [Module._jellyrun_button_point(0, 0), Module._jellyrun_button_point(0, 1)]);
    const o = await canvasOrigin(page);
    await finger.tap(o.x + p[0], o.y + p[1]);
    const next = await waitInPage(page, () => Module._jellyrun_state() === 0, 10000);
    const g = await readGame(page);
    const expected = result === 2 ? levelBefore + 1 : levelBefore;
    if (!check(`a tap on continue after ${result === 2 ? "a success" : "a failure"} shows level ${expected}`,
      next && g && g.level === expected, g ? `level ${g.level}` : "")) break;
    levelBefore = g.level;
    if (result === 2) break;
  }

  // What a frame of play asks of WebGL (counts, the same on any machine): nothing read back
  // from GL, which would make the page wait for the GPU; at most 400 calls and 60 draws.
  if (playFrames) {
    const most = (k) => Math.max(0, ...playFrames.map((f) => f[k]));
    const readNames = [...new Set(playFrames.flatMap((f) => (f.readBacks ? Object.keys(f.byName) : [])))];
    check("no frame of play reads GL state back", playFrames.length > 0 && most("readBacks") === 0,
      `${playFrames.length} frames, at most ${most("readBacks")} read-backs${most("readBacks") ? ` (calls of such frames: ${readNames.join(", ")})` : ""}`);
    // A frame that makes GL objects uploads new meshes (the first frame of a level, pieces
    // that break off): those few may make more calls, never more draws.
    const steady = playFrames.filter((f) => !f.byName.createBuffer && !f.byName.createVertexArray);
    const over = playFrames.filter((f) => f.draws > 60 || (steady.includes(f) && f.calls > 400));
    const worst = over.sort((a, b) => b.calls - a.calls)[0];
    check("a frame of play makes at most 400 WebGL calls and 60 draws", steady.length > playFrames.length / 2 && over.length === 0,
      `at most ${Math.max(0, ...steady.map((f) => f.calls))} calls in ${steady.length} frames that make no GL object, ` +
      `${most("calls")} in the ${playFrames.length - steady.length} others; at most ${most("draws")} draws` +
      (worst ? `; over: ${JSON.stringify(worst.byName)}` : ""));
  }

  // The page's metaball build (four wide, with WebAssembly SIMD) against the native one: a
  // blob-like cluster of coloured balls.
  if (jellyMesh) {
    const balls = [];
    for (let i = 0; i < 24; ++i) {
      const a = i * 2.399963, r = 0.25 + 0.35 * ((i * 7) % 10) / 10;
      balls.push({ center: [Math.cos(a) * r * 1.6, ((i % 5) - 2) * 0.18, Math.sin(a) * r * 1.6],
        radius: 0.3 + 0.02 * (i % 6), color: [(i % 3) / 2, ((i + 1) % 4) / 3, 0.8] });
    }
    const text = JSON.stringify({ balls, cellSize: 0.07, threshold: 0.15 });
    const dir = await mkdtemp(join(tmpdir(), "jellyrun-mesh-"));
    await writeFile(join(dir, "balls.json"), text);
    const native = JSON.parse(execFileSync(jellyMesh, [join(dir, "balls.json"), "-o", join(dir, "mesh.ply")]).toString());
    const inPage = await page.evaluate((t) => Module.ccall("jellyrun_mesh_fingerprint", "string", ["string"], [t]), text);
    check("a metaball mesh built in the page is bit-identical to the native build's", inPage === native.fingerprint,
      `page ${inPage}, native ${native.fingerprint} (${native.vertices} vertices)`);
  }

  // The save is copied to IndexedDB after each write; once that is done, a reload must
  // come back at the same level.
  const stored = await waitInPage(page, () => Module.jellyrunStorage && Module.jellyrunStorage.persistent &&
    !Module.jellyrunStorage.busy && !Module.jellyrunStorage.again, 10000);
  check("the save reaches IndexedDB", stored);
  // What IndexedDB holds: the save as Base64 text, the analytics lines beside it.
  const stores = await page.evaluate((folder) => new Promise((done) => {
    const open = indexedDB.open(folder);
    open.onerror = () => done(null);
    open.onsuccess = () => {
      const out = {};
      const store = open.result.transaction("FILE_DATA").objectStore("FILE_DATA");
      const names = ["Save/Save.save", "analytics.jsonl"];
      let left = names.length;
      for (const name of names) {
        const get = store.get(`${folder}/${name}`);
        get.onsuccess = () => {
          const v = get.result;
          out[name] = v && v.contents ? new TextDecoder().decode(v.contents) : null;
          if (--left === 0) done(out);
        };
        get.onerror = () => { if (--left === 0) done(out); };
      }
    };
  }), "/home/web_user/.local/share/jellyrun");
  const saveText = stores && stores["Save/Save.save"];
  check("IndexedDB holds the save as Base64 text", saveText && /^[A-Za-z0-9+/]+=*$/.test(saveText.trim()),
    saveText ? `${saveText.length} characters` : "missing");
  const lines = ((stores && stores["analytics.jsonl"]) || "").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const saw = (status, level) => lines.some((e) => e.status === status && e.progression && e.progression[0] === String(level));
  check("the analytics lines beside it report the start and the end of level 1",
    saw("start", 1) && (saw("complete", 1) || saw("fail", 1)), `${lines.length} lines`);

  await page.reload({ waitUntil: "load" });
  const again = await waitInPage(page, firstFrame, 60000);
  const g1 = again ? await readGame(page) : null;
  check(`after a reload the page shows level ${levelBefore} again`, g1 && g1.level === levelBefore && levelBefore > 1,
    g1 ? `level ${g1.level}` : "no frame");
  await shot("4-reloaded");
  await sleep(500);
  const c = await centre();
  await finger.tap(c.x, c.y);
  check("a tap starts the next level", await waitInPage(page, () => Module._jellyrun_state() === 1, 5000));

  // The page hidden (another tab, the home screen) stops the game's time; shown again, the
  // run waits under the pause overlay until a tap on resume.
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  const gameTime = () => page.evaluate(() => Module._jellyrun_game_time());
  await setHidden(true);
  await sleep(300);
  const t0 = await gameTime();
  await sleep(1200);
  const t1 = await gameTime();
  await setHidden(false);
  await sleep(1200);
  const t2 = await gameTime();
  const paused = (await readGame(page)).state === 4;
  check("a hidden page stops the game, shown again it waits under the pause overlay",
    t1 - t0 < 0.05 && t2 - t1 < 0.05 && paused, `game time ${t0.toFixed(2)} -> ${t1.toFixed(2)} -> ${t2.toFixed(2)}`);
  const r = await page.evaluate(() => [Module._jellyrun_button_point(1, 0), Module._jellyrun_button_point(1, 1)]);
  if (paused && r[0] >= 0) {
    const o = await canvasOrigin(page);
    await finger.tap(o.x + r[0], o.y + r[1]);
  }
  const resumed = await waitInPage(page, (from) => Module._jellyrun_game_time() > from + 0.25, 30000, t2);
  const t3 = await gameTime();
  check("a tap on resume goes on with the level", resumed, `game time ${t2.toFixed(2)} -> ${t3.toFixed(2)}`);
} catch (e) {
  check("the test ran to its end", false, e.stack || String(e));
} finally {
  check("no error in the console", consoleErrors.length === 0, consoleErrors.slice(0, 5).join(" | "));
  await browser.close();
  await server.close();
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
