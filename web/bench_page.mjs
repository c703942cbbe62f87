// Size and speed of the web build, measured in headless Chromium as the browser test's phone
// (390 x 844 at 1.5 device pixels per CSS pixel, software WebGL): the gzipped size of the three files the
// page loads, the time from navigation to the first frame drawn, and the frame time while the
// level waits for its first touch and while the autopilot plays it with touches.
//   node web/bench_page.mjs [SITE_DIR] [--runs N] [--seconds S]
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { launchPhone, playToResult, serveSite, sleep, waitInPage } from "./page_session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? Number(argv[i + 1]) : fallback;
};
const runs = option("--runs", 3);
const seconds = option("--seconds", 8);
const values = new Set([argv.indexOf("--runs") + 1, argv.indexOf("--seconds") + 1].filter((i) => i > 0));
const site = resolve(argv.find((a, i) => !a.startsWith("--") && !values.has(i)) || join(here, "..", "build-web", "site"));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};

console.log("file            bytes   gzip -9");
for (const name of ["jellyrun.js", "jellyrun.wasm", "jellyrun.data", "index.html"]) {
  const raw = readFileSync(join(site, name));
  console.log(`${name.padEnd(14)} ${String(raw.length).padStart(8)} ${String(gzipSync(raw, { level: 9 }).length).padStart(9)}`);
}

// Frame intervals as the page's own animation frames see them, over `ms` milliseconds.
const sampleFrames = (page, ms) =>
  page.evaluate((ms) => new Promise((done) => {
    const times = [];
    const tick = (t) => {
      times.push(t);
      if (t - times[0] < ms) requestAnimationFrame(tick);
      else done(times.slice(1).map((v, i) => v - times[i]));
    };
    requestAnimationFrame(tick);
  }), ms);

const server = await serveSite(site);
const firstFrames = [], idle = [], playing = [];
for (let run = 0; run < runs; ++run) {
  const { browser, page } = await launchPhone();
  // The moment the first frame has been drawn, on the page's clock (0 = navigation start).
  await page.evaluateOnNewDocument(() => {
    const watch = () => {
      let drawn = false;
      try {
        drawn = window.Module._jellyrun_frames() > 0;
      } catch {}  // not loaded yet
      if (drawn) window.jellyrunFirstFrameAt = performance.now();
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await page.goto(`${server.url}?seed=3`, { waitUntil: "load" });
  const at = await waitInPage(page, () => window.jellyrunFirstFrameAt, 60000);
  firstFrames.push(at);
  await sleep(1000);
  idle.push(...(await sampleFrames(page, seconds * 1000)));
  // Playing: the autopilot's touches come in while the blob runs and is rebuilt every frame.
  const sampling = (async () => {
    await sleep(1500);
    return sampleFrames(page, seconds * 1000);
  })();
  await playToResult(page, (seconds + 2) * 1000);
  playing.push(...(await sampling));
  await browser.close();
}
await server.close();

const fmt = (v) => v.toFixed(1).padStart(7);
console.log(`\nfirst frame after navigation, ms: median ${fmt(median(firstFrames))} of ${runs} (${firstFrames.map((v) => v.toFixed(0)).join(", ")})`);
for (const [name, xs] of [["waiting for the first touch", idle], ["playing (touches, blob rebuilt)", playing]]) {
  console.log(`frame time ${name.padEnd(32)} ms: median ${fmt(median(xs))}  p95 ${fmt(quantile(xs, 0.95))}  (${xs.length} frames)`);
}
