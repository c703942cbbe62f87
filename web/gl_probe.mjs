// Counts what a page's frames ask of WebGL: every WebGL 2 call, its draws and its state
// read-backs (a get or is call, readPixels, checkFramebufferStatus, finish: each makes the main
// thread wait for the GPU or at least cross into it), and times the page's animation-frame
// callbacks and the WebGL calls made in them. A frame is one animation callback that made WebGL
// calls; its own time is the callback's time less the time spent inside WebGL.
//   await installGlProbe(page)   before the page loads
//   await takeGlFrames(page)     the frames recorded since the last take (and forgets them)

// Runs in the page, before its scripts.
function probe() {
  const state = { calls: 0, draws: 0, readBacks: 0, glMs: 0, byName: {}, frames: [] };
  window.jellyrunGlProbe = state;
  const readBack = /^(get|is)[A-Z]|^(readPixels|checkFramebufferStatus|clientWaitSync|finish)$/;
  for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== "function" || name === "constructor") continue;
      const real = d.value;
      const isDraw = name.startsWith("draw");
      const isReadBack = readBack.test(name);
      proto[name] = function (...args) {
        const start = performance.now();
        try {
          return real.apply(this, args);
        } finally {
          state.glMs += performance.now() - start;
          state.calls += 1;
          if (isDraw) state.draws += 1;
          if (isReadBack) state.readBacks += 1;
          state.byName[name] = (state.byName[name] || 0) + 1;
        }
      };
    }
  }
  const realRaf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    realRaf((t) => {
      const calls = state.calls, draws = state.draws, readBacks = state.readBacks, glMs = state.glMs;
      const names = { ...state.byName };
      const start = performance.now();
      try {
        callback(t);
      } finally {
        const ms = performance.now() - start;
        if (state.calls > calls) {
          const byName = {};
          for (const [n, v] of Object.entries(state.byName)) if (v !== (names[n] || 0)) byName[n] = v - (names[n] || 0);
          const inGl = state.glMs - glMs;
          state.frames.push({ at: t, calls: state.calls - calls, draws: state.draws - draws,
            readBacks: state.readBacks - readBacks, glMs: inGl, ownMs: ms - inGl, byName });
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
