// What the browser test and the page benchmark share: a small static server for the built
// page, headless Chromium as a phone, and the page's game readings and touches.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import puppeteer from "puppeteer-core";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves the files of `root` on 127.0.0.1 at a free port; resolves to { url, close, site }.
// `alter(name, body)`, when given, may change a file as it is served (null: missing), to
// serve a broken copy of the site; `site.offline = true` drops every request unanswered.
// With `isolated` the page is cross-origin isolated, which gives it fine-grained timers.
export async function serveSite(root, alter = null, { isolated = false } = {}) {
  const isolation = isolated ? { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" } : {};
  const base = normalize(root + sep);
  const site = { offline: false, alter };
  const sockets = new Set();
  const server = createServer(async (req, res) => {
    if (site.offline) {
      req.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const path = normalize(join(base, name === "/" ? "index.html" : name));
    if (!path.startsWith(base) || !TYPES[extname(path)]) {
      res.writeHead(404).end();
      return;
    }
    try {
      let body = await readFile(path);
      if (site.alter) body = site.alter(path.slice(base.length), body);
      if (body === null) throw new Error("missing");
      res.writeHead(200, { "Content-Type": TYPES[extname(path)], "Cache-Control": "no-store", ...isolation }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    site,
    // Offline: open connections are cut too, so nothing comes from a kept-alive socket.
    setOffline: (offline) => {
      site.offline = offline;
      if (offline) for (const s of sockets) s.destroy();
    },
    close: () => new Promise((resolve) => {
      for (const s of sockets) s.destroy();
      server.close(resolve);
    }),
  };
}

// A phone: 390 x 844 CSS pixels at 1.5 device pixels each (a fractional ratio, as many
// phones have; lighter for software WebGL than 2 or 3), touch only.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true };
const PHONE_AGENT =
  "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";

export function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // No GPU here: WebGL 2 runs on the software rasteriser.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"],
  });
}

// A page of `browser` (in a context of its own, when given) as a phone of `viewport`.
export async function openPhone(browser, viewport = PHONE, context = null) {
  const page = await (context || browser).newPage();
  await page.emulate({ viewport, userAgent: PHONE_AGENT });
  const cdp = await page.createCDPSession();
  return { page, cdp };
}

// `screen` overrides fields of PHONE (deviceScaleFactor: the page benchmark's 3x phone).
export async function launchPhone(screen = {}) {
  const browser = await launchBrowser();
  const { page, cdp } = await openPhone(browser, { ...PHONE, ...screen });
  return { browser, page, cdp };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `fn` in the page until it returns a truthy value; that value, or null at the timeout.
export async function waitInPage(page, fn, timeoutMs, arg) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const v = await page.evaluate(fn, arg).catch(() => null);
    if (v) return v;
    await sleep(50);
  }
  return null;
}

export const readGame = (page) =>
  page.evaluate(() => {
    const M = window.Module;
    if (!M || typeof M._jellyrun_frames !== "function") return null;
    return { frames: M._jellyrun_frames(), level: M._jellyrun_level(), state: M._jellyrun_state() };
  });

// One finger through the DevTools protocol: touches that come through the browser's own input.
export class Finger {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = false;
  }
  async press(x, y) {
    if (this.down) await this.lift();
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    this.down = true;
  }
  async lift() {
    if (!this.down) return;
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    this.down = false;
  }
  async tap(x, y) {
    await this.press(x, y);
    await sleep(60);
    await this.lift();
  }
}

// The page's canvas origin in CSS pixels (it is centred on wide screens).
export const canvasOrigin = (page) =>
  page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });

// Plays until a result panel shows. The game's autopilot decides where the finger goes and
// the page turns each of its moves, as it makes them, into a touch event on the canvas, so
// they take the page's own touch path within the same frame; a round trip to this process
// for every move would put the finger frames behind the game on a slow machine. `onTick`
// runs every 100 ms with the seconds played and whether the finger is down. Resolves to the
// panel's state (2 success, 3 failure) or null at the timeout.
export async function playToResult(page, timeoutMs, onTick) {
  await startCoach(page);
  const start = Date.now();
  let state = null;
  while (Date.now() - start < timeoutMs) {
    const now = await page.evaluate(() => ({ state: Module._jellyrun_state(), down: Module.jellyrunFingerDown }));
    if (onTick) await onTick((Date.now() - start) / 1000, now.down, now.state);
    if (now.state === 2 || now.state === 3) {
      state = now.state;
      break;
    }
    await sleep(100);
  }
  await stopCoach(page);
  return state;
}

// The game's autopilot takes the finger (see playToResult) until stopCoach.
export async function startCoach(page) {
  await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const types = ["touchstart", "touchmove", "touchend"];
    Module.jellyrunFingerDown = false;
    // The canvas does not move while a level plays: its place is read once, not per move
    // (the moves are made inside the game's frames, whose time the page benchmark measures).
    const r = canvas.getBoundingClientRect();
    Module.jellyrunCoachSink = (phase, x, y) => {
      const touch = new Touch({ identifier: 7, target: canvas, clientX: r.left + x, clientY: r.top + y,
        pageX: r.left + x, pageY: r.top + y, radiusX: 8, radiusY: 8, force: 1 });
      const down = phase !== 2;
      canvas.dispatchEvent(new TouchEvent(types[phase], { bubbles: true, cancelable: true, composed: true,
        touches: down ? [touch] : [], targetTouches: down ? [touch] : [], changedTouches: [touch] }));
      Module.jellyrunFingerDown = down;
    };
    Module._jellyrun_coach(1);
  });
}

export async function stopCoach(page) {
  await page.evaluate(() => {
    Module._jellyrun_coach(0);
    Module.jellyrunCoachSink = null;
  });
}
