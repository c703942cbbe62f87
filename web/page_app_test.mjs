// The page as an app, the way a phone player meets it around the game itself: one loading
// bar over every file, a plain message and a Reload button for each broken copy of the site,
// the install manifest and its icons, an offline reload that plays and a new build that
// replaces the old copy, touch targets on a 320 x 568 phone, a phone held sideways, a restart
// in a jelly stretch, a browser without storage and the message after a damaged progress
// record. Each part runs in a browser context of its own (its own storage and offline copy).
// Prints "N passed, N failed"; exits 1 on a failure.
//   node web/page_app_test.mjs [SITE_DIR] [--shots DIR]
import { statSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Finger, PHONE, canvasOrigin, launchBrowser, openPhone, serveSite, sleep, startCoach, stopCoach, waitInPage }
  from "./page_session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const shotsAt = argv.indexOf("--shots");
const shots = shotsAt >= 0 ? resolve(argv[shotsAt + 1]) : null;
const site = resolve(argv.find((a, i) => !a.startsWith("--") && i !== shotsAt + 1) || join(here, "..", "build-web", "site"));
if (shots) await mkdir(shots, { recursive: true });

const results = [];
function check(name, ok, detail = "") {
  results.push({ name, ok: !!ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ` (${detail})` : ""}`);
  return !!ok;
}
const shot = async (page, name) => { if (shots) await page.screenshot({ path: join(shots, `${name}.png`) }); };

const GAME_FILES = ["jellyrun.wasm", "jellyrun.data", "jellyrun.js"];
const DATA_FOLDER = "/home/web_user/.local/share/jellyrun";
const firstFrame = () => window.Module && typeof Module._jellyrun_frames === "function" && Module._jellyrun_frames() > 0;
const state = (page) => page.evaluate(() => Module._jellyrun_state());
const look = (page) => page.evaluate(() => Module._jellyrun_hud_look());
const failure = (page) => page.evaluate(() => {
  const f = document.getElementById("failure");
  return f.hidden ? null : {
    title: document.getElementById("failure-title").textContent,
    text: document.getElementById("failure-text").textContent,
    button: document.getElementById("failure-button").textContent,
  };
});

// Taps the centre of a HUD button (see jellyrun_button_point); false when it is not shown.
async function tapButton(page, finger, which) {
  const p = await page.evaluate((w) => [Module._jellyrun_button_point(w, 0), Module._jellyrun_button_point(w, 1)], which);
  if (p[0] < 0) return false;
  const o = await canvasOrigin(page);
  await finger.tap(o.x + p[0], o.y + p[1]);
  return true;
}
async function tapCentre(page, finger) {
  const o = await canvasOrigin(page);
  await finger.tap(o.x + o.width / 2, o.y + o.height / 2);
}

const browser = await launchBrowser();
const servers = [];
const serve = async (alter) => {
  const s = await serveSite(site, alter);
  servers.push(s);
  return s;
};
// A fresh phone: its own context, so no storage, cache or worker is shared.
const phone = async (viewport = PHONE) => {
  const context = await browser.createBrowserContext();
  const { page, cdp } = await openPhone(browser, viewport, context);
  return { context, page, cdp, finger: new Finger(cdp) };
};

try {
  // Loading, on a slow link: the bar counts the bytes of all three files, so it moves on
  // while the wasm arrives, and the splash stays until the first frame is drawn.
  const server = await serve();
  const main = await phone();
  {
    const { page, cdp } = main;
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions",
      { offline: false, latency: 20, downloadThroughput: 1.5e6, uploadThroughput: 1e6 });
    await page.goto(`${server.url}?seed=3&fixed-step`, { waitUntil: "domcontentloaded" });
    const shares = new Set();
    let splashGoneEarly = false, loadingShot = false, drawn = false;
    const end = Date.now() + 90000;
    while (Date.now() < end && !drawn) {
      const s = await page.evaluate(() => ({
        text: document.getElementById("progress").textContent,
        splash: !document.getElementById("splash").hidden,
        frames: window.Module && Module._jellyrun_frames ? Module._jellyrun_frames() : 0,
      })).catch(() => null);
      if (!s) continue;
      const m = /(\d+)%/.exec(s.text);
      if (m) shares.add(Number(m[1]));
      if (!s.splash && s.frames === 0) splashGoneEarly = true;
      if (m && Number(m[1]) > 30 && !loadingShot) {
        loadingShot = true;
        await shot(page, "loading");
      }
      drawn = s.frames > 0;
      await sleep(40);
    }
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    const loading = await page.evaluate(() => Module.jellyrunLoading);
    const onDisk = Object.fromEntries(GAME_FILES.map((f) => [f, statSync(join(site, f)).size]));
    check("the loading bar counts every file the page needs, the wasm included",
      GAME_FILES.every((f) => loading.expected[f] === onDisk[f] && loading.received[f] === onDisk[f]),
      JSON.stringify(loading.received));
    const between = [...shares].filter((v) => v > 0 && v < 100).sort((a, b) => a - b);
    check("the bar moves on while the files arrive", between.length >= 3 && between[0] < 60, between.join(" "));
    check("the splash stays until the first frame is drawn", drawn && !splashGoneEarly);
  }

  // Installing: the manifest and every icon it names are served and are what they say.
  {
    const { page } = main;
    const install = await page.evaluate(async () => {
      const link = (rel) => document.querySelector(`link[rel="${rel}"]`).href;
      const size = async (url) => {
        const r = await fetch(url);
        const b = new DataView(await r.arrayBuffer());
        const png = b.getUint32(0) === 0x89504e47;
        return { ok: r.ok && png, width: b.getUint32(16), height: b.getUint32(20) };
      };
      const manifestUrl = link("manifest");
      const manifest = await (await fetch(manifestUrl)).json();
      const icons = [];
      for (const icon of manifest.icons) icons.push({ ...icon, png: await size(new URL(icon.src, manifestUrl).href) });
      return { manifest, icons, apple: await size(link("apple-touch-icon")), favicon: await size(link("icon")) };
    });
    const m = install.manifest;
    check("the manifest names the game and opens it standalone in portrait",
      m.name === "Jelly Run" && m.short_name && m.display === "standalone" && m.orientation === "portrait" &&
      m.theme_color && m.background_color && m.start_url);
    const has = (w, purpose) => install.icons.some((i) => i.png.ok && i.png.width === w && i.png.height === w &&
      i.sizes === `${w}x${w}` && (i.purpose || "any").split(" ").includes(purpose));
    check("its icons are served: 192 and 512 px, and a maskable one", has(192, "any") && has(512, "any") && has(512, "maskable"),
      install.icons.map((i) => `${i.src} ${i.png.width}`).join(", "));
    check("an apple-touch-icon and a favicon are served", install.apple.ok && install.apple.width === 180 && install.favicon.ok);
  }

  // Offline: once the worker holds the build, a reload without a network plays.
  {
    const { page, finger } = main;
    const ready = await waitInPage(page, async () => {
      if (!navigator.serviceWorker.controller) return false;
      const names = await caches.keys();
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length >= 8 ? names[0] : false;
    }, 30000);
    check("the offline worker caches the build", ready, ready || "no cache");
    server.setOffline(true);
    await page.reload({ waitUntil: "load" }).catch(() => {});
    const played = await waitInPage(page, firstFrame, 60000);
    await sleep(300);
    if (played) await tapCentre(page, finger);
    check("a reload without a network plays", played && await waitInPage(page, () => Module._jellyrun_state() === 1, 5000));
    await shot(page, "offline");
    server.setOffline(false);

    // A new build on the server: the next visit plays it, its worker takes over and the old
    // copy is removed, and offline it is the new build that plays.
    const old = ready.replace("jellyrun-", "");
    const next = "0a1b2c3d4e5f";
    server.site.alter = (name, body) =>
      name === "index.html" || name === "sw.js" ? Buffer.from(body.toString().split(old).join(next)) : body;
    await page.reload({ waitUntil: "load" });
    const newer = await waitInPage(page, firstFrame, 60000);
    const swapped = await waitInPage(page, async (next) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === `jellyrun-${next}`;
    }, 30000, next);
    check("a new build replaces the old offline copy", newer && swapped);
    server.setOffline(true);
    await page.reload({ waitUntil: "load" }).catch(() => {});
    const version = await waitInPage(page, () => Module._jellyrun_frames && Module._jellyrun_frames() > 0 &&
      document.documentElement.outerHTML.match(/"version": "(\w+)"/)[1], 60000);
    check("offline, the new build is the one that plays", version === next, String(version));
    server.setOffline(false);
    await main.context.close();
  }

  // Broken copies of the site: each is told in plain words, with a button that reloads.
  const broken = [
    { name: "missing-data", alter: (n, b) => (n === "jellyrun.data" ? null : b), title: /could not be downloaded/, text: /jellyrun\.data/ },
    { name: "cut-wasm", alter: (n, b) => (n === "jellyrun.wasm" ? b.subarray(0, b.length >> 1) : b), title: /damaged/, text: /jellyrun\.wasm/ },
    { name: "bad-wasm", alter: (n, b) => (n === "jellyrun.wasm" ? Buffer.alloc(b.length, 7) : b), title: /could not start/, text: /code/ },
    { name: "missing-js", alter: (n, b) => (n === "jellyrun.js" ? null : b), title: /could not be downloaded/, text: /jellyrun\.js/ },
    { name: "no-webgl2", alter: null, title: /cannot show/, text: /WebGL 2.*Chrome.*Firefox.*Safari/,
      before: (page) => page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return type === "webgl2" ? null : getContext.call(this, type, ...rest);
        };
      }) },
  ];
  for (const copy of broken) {
    const s = await serve(copy.alter);
    const { context, page } = await phone();
    if (copy.before) await copy.before(page);
    await page.goto(s.url, { waitUntil: "domcontentloaded" });
    const shown = await waitInPage(page, () => !document.getElementById("failure").hidden, 30000);
    const f = shown ? await failure(page) : null;
    await shot(page, `failure-${copy.name}`);
    let reloads = false;
    if (f) {
      const reloaded = page.waitForNavigation({ timeout: 10000 }).then(() => true, () => false);
      await page.click("#failure-button");
      reloads = await reloaded;
    }
    check(`${copy.name}: a plain message and a button that reloads`,
      f && copy.title.test(f.title) && copy.text.test(f.text) && reloads, f ? `${f.title} / ${f.button}` : "nothing shown in 30 s");
    await context.close();
  }

  // The smallest phone: every button a finger can press now is 44 CSS pixels or more, and a
  // restart during a jelly stretch comes back to one hint and "Tap to play".
  {
    const small = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
    const { context, page, finger } = await phone(small);
    const s = await serve();
    await page.goto(`${s.url}?seed=3&fixed-step`, { waitUntil: "load" });
    await waitInPage(page, firstFrame, 60000);
    await sleep(500);
    await shot(page, "small-menu");
    const targets = () => page.evaluate(() => {
      const out = [];
      for (let i = 0; i < Module._jellyrun_target_count(); ++i) out.push([2, 3].map((k) => Module._jellyrun_target(i, k)));
      return out;
    });
    const big = (list) => list.length > 0 && list.every(([w, h]) => w >= 44 && h >= 44);
    await tapCentre(page, finger);
    await waitInPage(page, () => Module._jellyrun_state() === 1, 5000);
    const audio = await page.evaluate(() => Module.jellyrunAudioAwake === true &&
      typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx.state);
    check("the first touch's end starts the sound", audio === "running", String(audio));
    const playing = await targets();
    check("320 x 568: the pause button is 44 CSS pixels or more", big(playing), JSON.stringify(playing));
    await tapButton(page, finger, 2);
    await waitInPage(page, () => Module._jellyrun_state() === 4, 5000);
    await sleep(300);
    const paused = await targets();
    await shot(page, "small-paused");
    check("320 x 568: the pause card's buttons are 44 CSS pixels or more", paused.length >= 2 && big(paused), JSON.stringify(paused));
    await tapButton(page, finger, 1);

    // On to the first jelly stretch, with its hint up.
    await startCoach(page);
    const inJelly = await waitInPage(page, () => (Module._jellyrun_hud_look() & 20) === 20, 120000);
    await stopCoach(page);
    await shot(page, "restart-before");
    await tapButton(page, finger, 2);
    await waitInPage(page, () => Module._jellyrun_state() === 4, 5000);
    await tapButton(page, finger, 3);
    const back = await waitInPage(page, () => Module._jellyrun_state() === 0, 10000);
    // The transition and the hints' fades run in game time, which a slow machine's frames
    // stretch: wait for the menu to settle rather than for a fixed wall-clock time.
    await waitInPage(page, () => (Module._jellyrun_hud_look() & 7) === 3, 15000);
    const after = await look(page);
    await shot(page, "restart-after");
    check("a restart in a jelly stretch shows Tap to play and the one blob hint",
      inJelly && back && (after & 7) === 3, `hud ${after}`);
    await tapCentre(page, finger);
    await sleep(1500);
    check("the next blob stretch shows no jelly hint", ((await look(page)) & 4) === 0);

    // Held sideways: a screen asks to turn the phone, and the game waits paused behind it.
    const time = () => page.evaluate(() => Module._jellyrun_game_time());
    await page.setViewport({ ...small, width: 568, height: 320, isLandscape: true });
    await sleep(800);
    const t0 = await time();
    await sleep(800);
    const turn = await page.evaluate(() => !document.getElementById("turn").hidden);
    const t1 = await time();
    await shot(page, "landscape");
    check("sideways: a turn-your-phone screen with the game paused behind it", turn && t1 - t0 < 0.05 && (await state(page)) === 4,
      `turn screen ${turn}, game time ${t0.toFixed(2)} -> ${t1.toFixed(2)}`);
    await page.setViewport(small);
    await sleep(800);
    const upright = await page.evaluate(() => document.getElementById("turn").hidden);
    check("upright again: the game waits under its pause card", upright && (await state(page)) === 4);
    await context.close();
  }

  // No storage (private browsing): the game plays and says once that progress is not kept.
  {
    const { context, page } = await phone();
    const s = await serve();
    await page.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = () => { throw new DOMException("no storage here", "InvalidStateError"); };
    });
    await page.goto(s.url, { waitUntil: "load" });
    const plays = await waitInPage(page, firstFrame, 60000);
    const notice = await page.evaluate(() => {
      const n = document.getElementById("notice");
      return n.hidden ? null : n.textContent;
    });
    await shot(page, "no-storage");
    check("without storage the game plays and says progress is not saved", plays && /not be saved/.test(notice || ""),
      String(notice));
    await context.close();
  }

  // A damaged progress record in IndexedDB: the player is told once, the level starts at 1,
  // and only the newest five damaged copies stay.
  {
    const { context, page } = await phone();
    const s = await serve();
    await page.goto(`${s.url}?seed=3`, { waitUntil: "load" });
    await waitInPage(page, firstFrame, 60000);
    await waitInPage(page, () => Module.jellyrunStorage && Module.jellyrunStorage.persistent && !Module.jellyrunStorage.busy, 10000);
    const stored = await page.evaluate((folder) => new Promise((done) => {
      const open = indexedDB.open(folder);
      open.onsuccess = () => {
        const tx = open.result.transaction("FILE_DATA", "readwrite");
        const store = tx.objectStore("FILE_DATA");
        const get = store.get(`${folder}/Save/Save.save`);
        get.onsuccess = () => {
          const entry = get.result;
          store.put({ ...entry, contents: new TextEncoder().encode("not a record") }, `${folder}/Save/Save.save`);
          // Six damaged copies from earlier visits.
          for (let i = 0; i < 6; ++i) {
            store.put({ ...entry, contents: new TextEncoder().encode(`old ${i}`) },
              `${folder}/Save/Save.save.bad-2020010${i}T000000Z`);
          }
        };
        tx.oncomplete = () => done(true);
        tx.onerror = () => done(false);
      };
      open.onerror = () => done(false);
    }), DATA_FOLDER);
    await page.reload({ waitUntil: "load" });
    await waitInPage(page, firstFrame, 60000);
    const told = await waitInPage(page, () => (Module._jellyrun_hud_look() & 8) !== 0, 5000);
    await sleep(400);
    await shot(page, "damaged-record");
    const level = await page.evaluate(() => Module._jellyrun_level());
    check("a damaged record is told to the player, who starts at level 1", stored && told && level === 1, `level ${level}`);
    const once = await waitInPage(page, () => (Module._jellyrun_hud_look() & 8) === 0, 10000);
    await page.reload({ waitUntil: "load" });
    await waitInPage(page, firstFrame, 60000);
    await sleep(500);
    check("the message goes, and the next visit has none", once && ((await look(page)) & 8) === 0);
    await waitInPage(page, () => !Module.jellyrunStorage.busy && !Module.jellyrunStorage.again, 10000);
    await sleep(500);
    const kept = await page.evaluate((folder) => new Promise((done) => {
      const open = indexedDB.open(folder);
      open.onsuccess = () => {
        const keys = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
        keys.onsuccess = () => done(keys.result.filter((k) => String(k).includes("Save.save.bad")));
      };
    }), DATA_FOLDER);
    check("IndexedDB keeps only the newest five damaged copies",
      kept.length === 5 && !kept.some((k) => k.endsWith("bad-20200100T000000Z") || k.endsWith("bad-20200101T000000Z")),
      kept.map((k) => k.split("/").pop()).join(", "));
    await context.close();
  }
} catch (e) {
  check("the test ran to its end", false, e.stack || String(e));
} finally {
  await browser.close();
  for (const s of servers) await s.close();
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
