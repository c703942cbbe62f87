// Size and speed of the web build, measured in headless Chromium as a phone (390 x 844 CSS
// pixels at 3 device pixels each by default, software WebGL): the gzipped size of the files the
// page loads, the time from navigation to the first frame drawn, and, while the autopilot plays
// a level with touches, per frame: the WebGL calls, draws and state read-backs, the program's
// own time (its frame callback less the time inside WebGL) at normal speed and with the CPU
// slowed 4x as on a mid-range phone, the frame interval, and the canvas's backing size.
//
// Several builds can be measured in one run, each as LABEL=SITE_DIR (a plain SITE_DIR is
// labelled by its folder), taking turns run by run so that they share the machine's state:
//   node web/bench_page.mjs [LABEL=]SITE_DIR... [--runs N] [--seconds S] [--dpr D] [--fixed-step]
// With --fixed-step every frame is 1/60 s of game time, as on a phone that keeps up 60 frames a
// second: the software WebGL's long frames then add no physics steps to a frame's own time (the
// game catches up on time owed with more steps), so the figure is a 60 fps frame's.
import { readFileSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { installGlProbe, takeGlFrames } from "./gl_probe.mjs";
import { launchPhone, playToResult, serveSite, sleep, waitInPage } from "./page_session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const optionNames = ["--runs", "--seconds", "--dpr"];
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? Number(argv[i + 1]) : fallback;
};
const runs = option("--runs", 2);
const seconds = option("--seconds", 6);
const dpr = option("--dpr", 3);
const fixedStep = argv.includes("--fixed-step");
const values = new Set(optionNames.map((n) => argv.indexOf(n) + 1).filter((i) => i > 0));
const siteArgs = argv.filter((a, i) => !a.startsWith("--") && !values.has(i));
if (siteArgs.length === 0) siteArgs.push(join(here, "..", "build-web", "site"));
const sites = siteArgs.map((a) => {
  const eq = a.indexOf("=");
  const dir = resolve(eq > 0 ? a.slice(eq + 1) : a);
  return { label: eq > 0 ? a.slice(0, eq) : basename(dir), dir };
});

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const quantile = (xs, q) => {
  const s = sorted(xs);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};
const median = (xs) => quantile(xs, 0.5);

for (const site of sites) {
  console.log(`${site.label}: ${site.dir}\n  file            bytes   gzip -9`);
  for (const name of ["jellyrun.js", "jellyrun.wasm", "jellyrun.data", "index.html"]) {
    const raw = readFileSync(join(site.dir, name));
    console.log(`  ${name.padEnd(14)} ${String(raw.length).padStart(8)} ${String(gzipSync(raw, { level: 9 }).length).padStart(9)}`);
  }
}

// Frame intervals as the page's own animation frames see them, over `ms` milliseconds.
const sampleIntervals = (page, ms) =>
  page.evaluate((ms) => new Promise((done) => {
    const times = [];
    const tick = (t) => {
      times.push(t);
      if (t - times[0] < ms) requestAnimationFrame(tick);
      else done(times.slice(1).map((v, i) => v - times[i]));
    };
    requestAnimationFrame(tick);
  }), ms);

// One stretch of play: the frames' WebGL figures and the intervals between animation frames.
async function sample(page, ms) {
  await takeGlFrames(page);
  const intervals = await sampleIntervals(page, ms);
  return { frames: await takeGlFrames(page), intervals };
}

async function measure(site, server) {
  const { browser, page, cdp } = await launchPhone({ deviceScaleFactor: dpr });
  await installGlProbe(page);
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
  await page.goto(`${server.url}?seed=3${fixedStep ? "&fixed-step" : ""}`, { waitUntil: "load" });
  const firstFrame = await waitInPage(page, () => window.jellyrunFirstFrameAt, 60000);
  await sleep(1000);
  const backing = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return `${c.width}x${c.height}`;
  });
  // The autopilot's touches come in while the blob runs and is rebuilt every frame; the
  // level is long enough for both stretches.
  const playing = playToResult(page, (4 * seconds + 30) * 1000);
  await sleep(1500);
  const normal = await sample(page, seconds * 1000);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await sleep(500);
  const slowed = await sample(page, seconds * 1000);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  const result = await Promise.race([playing, sleep(100).then(() => "still playing")]);
  await browser.close().catch(() => {});
  await playing.catch(() => {});
  return { firstFrame, backing, normal, slowed, endedEarly: result === 2 || result === 3 };
}

const results = new Map(sites.map((s) => [s.label, []]));
for (let run = 0; run < runs; ++run) {
  for (const site of sites) {
    const server = await serveSite(site.dir, null, { isolated: true });
    try {
      results.get(site.label).push(await measure(site, server));
    } finally {
      await server.close();
    }
  }
}

const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : "-").padStart(6);
const f2 = (v) => (Number.isFinite(v) ? v.toFixed(2) : "-").padStart(6);
console.log(`\nphone 390x844 CSS pixels at ${dpr} device pixels each; ${runs} run(s) of ${seconds} s per stretch` +
  (fixedStep ? "; every frame 1/60 s of game time" : ""));
console.log("per frame while playing:       GL calls      draws    read-backs   own ms (median p95)      " +
  "own ms at 4x slower CPU   interval ms (median p95)  at 4x         backing    first frame ms");
for (const site of sites) {
  const rs = results.get(site.label);
  const frames = rs.flatMap((r) => r.normal.frames);
  const slowFrames = rs.flatMap((r) => r.slowed.frames);
  const all = [...frames, ...slowFrames];
  const pick = (xs, k) => xs.map((x) => x[k]);
  const calls = pick(all, "calls"), draws = pick(all, "draws"), reads = pick(all, "readBacks");
  const intervals = rs.flatMap((r) => r.normal.intervals), slowIntervals = rs.flatMap((r) => r.slowed.intervals);
  console.log(`${site.label.padEnd(28)} ${f1(median(calls))} max${f1(Math.max(...calls))} ${f1(median(draws))}` +
    ` ${f1(median(reads))} max${f1(Math.max(...reads))}  ${f2(median(pick(frames, "ownMs")))} ${f2(quantile(pick(frames, "ownMs"), 0.95))}` +
    `            ${f2(median(pick(slowFrames, "ownMs")))} ${f2(quantile(pick(slowFrames, "ownMs"), 0.95))}` +
    `           ${f1(median(intervals))} ${f1(quantile(intervals, 0.95))}   ${f1(median(slowIntervals))} ${f1(quantile(slowIntervals, 0.95))}` +
    `   ${rs.map((r) => r.backing).join(",").padStart(10)}   ${f1(median(rs.map((r) => r.firstFrame)))}` +
    `   (${all.length} frames${rs.some((r) => r.endedEarly) ? ", a level ended inside a stretch" : ""})`);
  // The calls a frame makes most, by name.
  const byName = {};
  for (const fr of all) for (const [n, v] of Object.entries(fr.byName)) byName[n] = (byName[n] || 0) + v;
  const top = Object.entries(byName).sort((a, b) => b[1] - a[1]).slice(0, 8);
  console.log(`  per frame: ${top.map(([n, v]) => `${n} ${(v / Math.max(all.length, 1)).toFixed(1)}`).join(", ")}`);
}
