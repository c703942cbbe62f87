// Counts what a page's frames ask of WebGL: every WebGL 2 call, its draws and its state
// read-backs (a get or is call, readPixels, checkFramebufferStatus, finish: each makes the main
// thread wait for the GPU or at least cross into it), and times the page's animation-frame
// callbacks and the WebGL calls made in them. A frame is one animation callback that made WebGL
// calls; its own time is the callback's time less the time spent inside WebGL.
//   await installGlProbe(page)   before the page loads
//   await takeGlFrames(page)     the frames recorded since the last take (and forgets them)

// Runs in the page, before its scripts. The wrapper of a call does as little as it can besides
// the timing (a counter of its own, no argument array), so that the probe adds little to the
// frame time it measures.
function probe() {
  const state = { calls: 0, draws: 0, readBacks: 0, glMs: 0, counters: [], frames: [] };
  window.jellyrunGlProbe = state;
  const readBack = /^(get|is)[A-Z]|^(readPixels|checkFramebufferStatus|clientWaitSync|finish)$/;
  const now = performance.now.bind(performance);
  for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== "function" || name === "constructor") continue;
      const real = d.value;
      const counter = { name, n: 0, isDraw: name.startsWith("draw"), isReadBack: readBack.test(name) };
      state.counters.push(counter);
      // Called with exactly the arguments given: WebGL picks an overload by their number.
      proto[name] = function () {
        const start = now();
        try {
          return real.apply(this, arguments);
        } finally {
          state.glMs += now() - start;
          counter.n += 1;
        }
      };
    }
  }
  // The counts of every call made since the last frame, by name, and their totals.
  const takeCounts = () => {
    const byName = {};
    let calls = 0, draws = 0, readBacks = 0;
    for (const c of state.counters) {
      if (c.n === 0) continue;
      byName[c.name] = (byName[c.name] || 0) + c.n;
      calls += c.n;
      if (c.isDraw) draws += c.n;
      if (c.isReadBack) readBacks += c.n;
      c.n = 0;
    }
    return { byName, calls, draws, readBacks };
  };
  const realRaf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    realRaf((t) => {
      takeCounts();  // calls made outside the animation frames are no frame's
      const glMs = state.glMs;
      const start = now();
      try {
        callback(t);
      } finally {
        const ms = now() - start;
        const counts = takeCounts();
        state.calls += counts.calls;
        if (counts.calls > 0) {
          const inGl = state.glMs - glMs;
          state.frames.push({ at: t, calls: counts.calls, draws: counts.draws, readBacks: counts.readBacks,
            glMs: inGl, ownMs: ms - inGl, byName: counts.byName });
          if (state.frames.length > 20000) state.frames.shift();
        }
      }
    });
}

export const installGlProbe = (page) => page.evaluateOnNewDocument(probe);

export const takeGlFrames = (page) =>
  page.evaluate(() => {
    const p = window.jellyrunGlProbe;
    if (!p) return [];
    const frames = p.frames;
    p.frames = [];
    return frames;
  });
