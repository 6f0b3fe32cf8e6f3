// What emscripten's output looks for and an AudioWorkletGlobalScope lacks:
// stand-ins, loaded before the sound module. Nothing here is used to fetch.
if (typeof globalThis.performance === "undefined") {
  globalThis.performance = { now: () => (globalThis.currentTime || 0) * 1000 };
}
if (typeof globalThis.URL === "undefined") {
  globalThis.URL = function URL(url) { this.href = String(url); };
}
if (typeof globalThis.crypto === "undefined") {
  globalThis.crypto = { getRandomValues: (a) => { for (let i = 0; i < a.length; i++) a[i] = (Math.random() * 256) | 0; return a; } };
}
if (typeof globalThis.self === "undefined") globalThis.self = globalThis;
