// The page's offline copy. Every file of one build is cached under that build's version;
// the page asks for its files with the version in their address, so a page only ever gets
// the files of its own build. A new build's worker fills its own cache, takes over and
// removes the caches of older builds.
"use strict";
const VERSION = "/*VERSION*/dev";
const FILES = /*FILES*/[];
const CACHE = "jellyrun-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("jellyrun-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    // The page itself: the newest from the network, this build's copy when offline. Its
    // options (?seed, ?debug) do not change the file.
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match("index.html")).then((hit) => hit || Response.error())));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request)).then((hit) => hit || fetch(request)));
});
