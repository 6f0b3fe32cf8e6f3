// The live page: the show's WebAssembly core draws each frame's cells into an
// RGBA image (8 x 12 pixels a cell, the console colours), put on a canvas
// scaled by whole steps where it fits; the music plays in an AudioWorklet,
// and each frame takes the row being heard at the output (getOutputTimestamp).
// A click starts it (browsers keep sound off until then); ?autostart starts
// at once where the browser allows; ?ascii and ?layout=1x1|2x1|1x2|2x2 preset
// the choices. Esc, q or the button stops; the show ends at order 37, row 122.
// window.tavrinStats holds what the tests read.
"use strict";

const params = new URLSearchParams(location.search);
const screenCanvas = document.getElementById("screen");
const screen2d = screenCanvas.getContext("2d", { alpha: false });
const startBox = document.getElementById("start");
const layoutBox = document.getElementById("layout");
const asciiBox = document.getElementById("ascii");
const statusLine = document.getElementById("status");

const stats = (window.tavrinStats = {
  state: "loading",  // loading, ready, playing, ended, stopped, failed
  clickMs: 0, firstFrameMs: 0,
  frames: 0, drawMs: 0,
  musicStart: -1,           // context time of the module's first frame
  samples: [],              // [heard seconds since the music's start, order, row] each frame
  end: null,
});

let core = null;
let audio = null;
let node = null;
let rows = [];        // row events not yet heard: {time, order, row, sync}
let heard = { order: 0, row: 0 };
let clockOrigin = 0;  // performance.now() at the start
let lastMs = 0;
let image = null;

function setStatus(text) { statusLine.textContent = text; }

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return response.arrayBuffer();
}

async function prepare() {
  const [soundWasm, music] = await Promise.all([fetchBytes("tavrin_sound.wasm"), fetchBytes("tavrin.mo3")]);
  core = await TavrinCore({ printErr: (line) => console.error(line) });
  if (core._tavrin_load(asciiBox.checked ? 1 : 0) !== 0) throw new Error("the show's data did not load");
  audio = new AudioContext({ sampleRate: 44100, latencyHint: "interactive" });
  await audio.audioWorklet.addModule("worklet.js");
  node = new AudioWorkletNode(audio, "tavrin-music", {
    numberOfInputs: 0, outputChannelCount: [2],
    processorOptions: { wasm: soundWasm, module: music },
  });
  await new Promise((resolve, reject) => {
    node.port.onmessage = (e) => {
      if (e.data.ready) resolve();
      else if (e.data.error) reject(new Error(`Error(${e.data.error}): Can't play the file`));
    };
  });
  node.port.onmessage = (e) => rows.push(e.data);
  stats.state = "ready";
  startBox.textContent = "click to start";
  if (params.has("autostart")) start();
}

function start() {
  if (stats.state !== "ready") return;
  stats.state = "playing";
  stats.clickMs = performance.now();
  startBox.style.display = "none";
  document.body.classList.add("playing");
  clockOrigin = performance.now();
  node.connect(audio.destination);
  audio.resume();
  requestAnimationFrame(frame);
}

// Context time being heard at performance.now(), from the last output timestamp.
function heardTime(nowMs) {
  const ts = audio.getOutputTimestamp();
  if (!ts.contextTime && !ts.performanceTime) return -1;
  return ts.contextTime + (nowMs - ts.performanceTime) / 1000;
}

function frame() {
  if (stats.state !== "playing") return;
  const nowMs = performance.now();
  const t = heardTime(nowMs);
  let syncs = 0;
  while (rows.length > 0 && t >= 0 && rows[0].time <= t) {
    const r = rows.shift();
    if (stats.musicStart < 0) stats.musicStart = r.time;
    heard = r;
    syncs += r.sync;
  }
  // The frame driver's clock takes whole milliseconds that never go back.
  lastMs = Math.max(lastMs, Math.floor(nowMs - clockOrigin));
  if (core._tavrin_frame(lastMs, heard.order, heard.row, syncs)) {
    finish("ended");
    return;
  }
  if (stats.musicStart >= 0) stats.samples.push([t - stats.musicStart, heard.order, heard.row]);
  draw();
  stats.frames++;
  if (stats.frames === 1) stats.firstFrameMs = performance.now();
  stats.drawMs += performance.now() - nowMs;
  requestAnimationFrame(frame);
}

function draw() {
  const ptr = core._tavrin_draw(Number(layoutBox.value));
  const w = core._tavrin_image_w();
  const h = core._tavrin_image_h();
  if (screenCanvas.width !== w || screenCanvas.height !== h || image === null) {
    screenCanvas.width = w;
    screenCanvas.height = h;
    image = null;
    fit();
  }
  // A view on the wasm memory; made again after the memory grew.
  if (image === null || image.data.buffer !== core.HEAPU8.buffer) {
    image = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, ptr, w * h * 4), w, h);
  }
  screen2d.putImageData(image, 0, 0);
}

// Whole-number steps where the window takes at least the picture's own size, else scaled down to fit.
function fit() {
  const stage = document.getElementById("stage");
  const w = screenCanvas.width, h = screenCanvas.height;
  const room = Math.min(stage.clientWidth / w, stage.clientHeight / h);
  const scale = room >= 1 ? Math.floor(room) : room;
  screenCanvas.style.width = `${Math.floor(w * scale)}px`;
  screenCanvas.style.height = `${Math.floor(h * scale)}px`;
}

function finish(how) {
  if (stats.state !== "playing" && stats.state !== "ready") return;
  stats.state = how;
  stats.end = [heard.order, heard.row];
  if (node) node.port.postMessage({ stop: true });
  if (audio) audio.close();
  document.body.classList.remove("playing");
  startBox.style.display = "flex";
  startBox.textContent = how === "ended" ? "the end" : "stopped";
  setStatus(`${stats.frames} frames`);
}

startBox.addEventListener("click", start);
document.getElementById("stop").addEventListener("click", () => finish("stopped"));
document.getElementById("fullscreen").addEventListener("click", () => document.documentElement.requestFullscreen());
// Esc, q and Q end the show, as in the terminal.
document.addEventListener("keydown", (e) => { if (e.key === "Escape" || e.key === "q" || e.key === "Q") finish("stopped"); });
asciiBox.addEventListener("change", () => core && core._tavrin_set_ascii(asciiBox.checked ? 1 : 0));
layoutBox.addEventListener("change", () => { image = null; });
window.addEventListener("resize", fit);
if (params.get("layout")) layoutBox.value = { "1x1": 1, "2x1": 2, "1x2": 3, "2x2": 4 }[params.get("layout")] || 0;
if (params.has("ascii")) asciiBox.checked = true;

prepare().catch((e) => {
  stats.state = "failed";
  startBox.textContent = String(e.message || e);
  console.error(e);
});
