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
};

// Serves the files of `root` on 127.0.0.1 at a free port; resolves to { url, close }.
export async function serveSite(root) {
  const base = normalize(root + sep);
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const path = normalize(join(base, name === "/" ? "index.html" : name));
    if (!path.startsWith(base) || !TYPES[extname(path)]) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(path);
      res.writeHead(200, { "Content-Type": TYPES[extname(path)], "Cache-Control": "no-store" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A phone: 390 x 844 CSS pixels at twice the density, touch only.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const PHONE_AGENT =
  "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";

export async function launchPhone() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // No GPU here: WebGL 2 runs on the software rasteriser.
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"],
  });
  const page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  const cdp = await page.createCDPSession();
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

// One finger through the DevTools protocol, so the page gets real touch events.
export class Finger {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = false;
  }
  async press(x, y) {
    if (this.down) await this.lift();
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    this.down = true;
    this.x = x;
    this.y = y;
  }
  async move(x, y) {
    if (!this.down) return this.press(x, y);
    // A browser drops a move to where the finger already is; a real finger is never that
    // still, so such a move goes half a pixel aside.
    if (x === this.x && y === this.y) x += (this.nudge = -(this.nudge || 0.5));
    this.x = x;
    this.y = y;
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y, id: 1 }] });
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

// Plays until a result panel shows: the game's autopilot decides where the finger goes and
// the page hands each of its moves back here, to come in as a real touch. `onTick` runs
// after every round of moves with the seconds played. Resolves to the panel's state
// (2 success, 3 failure) or null at the timeout.
export async function playToResult(page, finger, timeoutMs, onTick) {
  const origin = await canvasOrigin(page);
  await page.evaluate(() => Module._jellyrun_coach(1));
  const start = Date.now();
  let state = null;
  while (Date.now() - start < timeoutMs) {
    const round = await page.evaluate(() => {
      const coach = Module.jellyrunCoach || { moves: [] };
      const moves = coach.moves;
      coach.moves = [];
      coach.busy = moves.length > 0;
      return { moves, state: Module._jellyrun_state() };
    });
    // Drags in a row come to the same place as their last one (the game adds up the
    // steps), and every touch sent waits for the page's next frame: send only that one.
    const moves = round.moves.filter((m, i, all) => m[0] !== 1 || i + 1 === all.length || all[i + 1][0] !== 1);
    for (const [phase, x, y] of moves) {
      const px = origin.x + x, py = origin.y + y;
      if (phase === 0) await finger.press(px, py);
      else if (phase === 1) await finger.move(px, py);
      else await finger.lift();
    }
    if (round.moves.length) await page.evaluate(() => { Module.jellyrunCoach.busy = false; });
    if (onTick) await onTick((Date.now() - start) / 1000, finger);
    if (round.state === 2 || round.state === 3) {
      state = round.state;
      break;
    }
    await sleep(8);
  }
  await page.evaluate(() => Module._jellyrun_coach(0));
  await finger.lift();
  await page.evaluate(() => { if (Module.jellyrunCoach) Module.jellyrunCoach = { moves: [], busy: false }; });
  return state;
}
