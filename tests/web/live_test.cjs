// The live page (the show compiled to WebAssembly) in headless Chromium,
// served from 127.0.0.1 by a server of this test's own, started at once
// (?autostart, with the autoplay flag): it plays; the first frame comes within
// 1 s of the start; at least 55 frames a second are drawn; the row heard is
// within one 60 Hz frame of the recorder's clock for 99 % of the frames; a
// screenshot of the picture is all the show's palette; Esc stops; no request
// leaves the local server; the whole download is at most 2.5 MB gzipped.
// With --whole it plays to the end (37:122) instead of stopping.
//
//   node tests/web/live_test.cjs SITE_DIR NODE_MODULES_DIR [--whole]
// SITE_DIR: build-web/site (scripts/web_build.sh); NODE_MODULES_DIR holds playwright-core.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");

const [siteArg, modulesDir, ...flags] = process.argv.slice(2);
const siteDir = path.resolve(siteArg);
const whole = flags.includes("--whole");
const { chromium } = require(path.join(path.resolve(modulesDir), "playwright-core"));

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".mo3": "application/octet-stream",
};
// The console colours as the page draws them.
const PALETTE = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
  [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85], [255, 85, 255], [255, 255, 85],
  [255, 255, 255],
];

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function serve() {
  const served = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(siteDir, path.normalize(name));
    served.push(name);
    if (!file.startsWith(path.resolve(siteDir)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      console.log(`not found: ${name}`);
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, served, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// The recorder's clock: the order and row of every 60 Hz frame, from the web
// sound's offline stepping (the same decoder, the recorder's stepping).
async function recorderClock(frames) {
  const { default: TavrinSound } = await import(path.resolve(siteDir, "tavrin_sound.mjs"));
  globalThis.require = require;  // the module's node branch is CommonJS inside an ES module
  globalThis.__dirname = path.resolve(siteDir);
  const sound = await TavrinSound({ wasmBinary: fs.readFileSync(path.join(siteDir, "tavrin_sound.wasm")) });
  const music = fs.readFileSync(path.join(siteDir, "tavrin.mo3"));
  sound.HEAPU8.set(music, sound._tavrin_sound_buffer(music.length));
  if (sound._tavrin_sound_offline_open(60) !== 0) throw new Error("the module did not open");
  const at = [];
  for (let k = 0; k < frames; k++) {
    sound._tavrin_sound_offline_step();
    at.push(sound._tavrin_sound_offline_order() * 256 + sound._tavrin_sound_offline_row());
  }
  return at;
}

function paletteShare(png) {
  const rgb = execFileSync("convert", ["png:-", "-depth", "8", "rgb:-"], { input: png, maxBuffer: 1 << 28 });
  let hits = 0;
  const distinct = new Set();
  for (let i = 0; i < rgb.length; i += 3) {
    const c = PALETTE.find((p) => p[0] === rgb[i] && p[1] === rgb[i + 1] && p[2] === rgb[i + 2]);
    if (c) hits++;
    distinct.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  }
  return { share: hits / (rgb.length / 3), distinct: distinct.size };
}

async function main() {
  let gzipped = 0;
  for (const name of fs.readdirSync(siteDir)) {
    if (name.startsWith(".")) continue;
    gzipped += zlib.gzipSync(fs.readFileSync(path.join(siteDir, name)), { level: 9 }).length;
  }
  console.log(`download ${(gzipped / 1e6).toFixed(2)} MB gzipped`);
  check(gzipped <= 2.5e6, "the whole page is at most 2.5 MB gzipped");

  const { server, served, origin } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tavrin-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 720 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
           "--autoplay-policy=no-user-gesture-required"],
  });
  const requests = [];
  context.on("request", (r) => requests.push(r.url()));
  let samples = [];
  try {
    const page = context.pages()[0] || (await context.newPage());
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    await page.goto(`${origin}/index.html?autostart`);
    await page.waitForFunction(() => window.tavrinStats.frames > 0 || window.tavrinStats.state === "failed", null,
                               { timeout: 60000 });
    const first = await page.evaluate(() => window.tavrinStats);
    check(first.state === "playing", `the show plays (${first.state})`);
    const firstMs = first.firstFrameMs - first.clickMs;
    console.log(`first frame ${firstMs.toFixed(0)} ms after the start`);
    check(firstMs < 1000, "the first frame within 1 s of the start");

    // Frames drawn a second, over 10 s of the show.
    await sleep(2000);
    const a = await page.evaluate(() => [performance.now(), window.tavrinStats.frames, window.tavrinStats.drawMs]);
    await sleep(10000);
    const b = await page.evaluate(() => [performance.now(), window.tavrinStats.frames, window.tavrinStats.drawMs]);
    const fps = ((b[1] - a[1]) * 1000) / (b[0] - a[0]);
    const msPerFrame = (b[2] - a[2]) / Math.max(1, b[1] - a[1]);
    console.log(`${fps.toFixed(1)} frames/s drawn, ${msPerFrame.toFixed(2)} ms of script a frame ` +
                `(the show's frame, drawing the cells, putImageData)`);
    check(fps >= 55, "at least 55 frames a second");

    const box = await page.locator("#screen").boundingBox();
    const png = await page.screenshot({ clip: box });
    if (process.env.TAVRIN_WEB_SHOT) fs.writeFileSync(process.env.TAVRIN_WEB_SHOT, await page.screenshot());
    const { share, distinct } = paletteShare(png);
    console.log(`palette colours over ${(100 * share).toFixed(2)} % of the picture, ${distinct} colours, ` +
                `picture ${Math.round(box.width)} x ${Math.round(box.height)}`);
    check(share >= 0.999, "the picture is drawn in the show's palette alone");
    check(distinct >= 3, "a picture, not a blank");

    if (whole) {
      await page.waitForFunction(() => window.tavrinStats.state !== "playing", null, { timeout: 300000 });
      const end = await page.evaluate(() => [window.tavrinStats.state, window.tavrinStats.end]);
      console.log(`ended: ${JSON.stringify(end)}`);
      check(end[0] === "ended" && end[1][0] === 37 && end[1][1] >= 122, "the show ends at 37:122");
    } else {
      await page.keyboard.press("Escape");
      await sleep(300);
      const state = await page.evaluate(() => window.tavrinStats.state);
      check(state === "stopped" && (await page.isVisible("#start")), "Esc stops");
    }
    samples = await page.evaluate(() => window.tavrinStats.samples);
    check(errors.length === 0, `no script errors ${errors.join("; ")}`);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  // Sync: the row each frame took against the recorder's clock, one 60 Hz frame either way.
  const last = samples.length ? Math.ceil(samples[samples.length - 1][0] * 60) + 3 : 0;
  const clock = await recorderClock(last);
  let within = 0;
  for (const [t, order, row] of samples) {
    const k = Math.floor(t * 60);
    const pos = order * 256 + row;
    if ([k - 1, k, k + 1].some((j) => j >= 0 && j < clock.length && clock[j] === pos)) within++;
  }
  const share = samples.length ? within / samples.length : 0;
  console.log(`sync: ${within} of ${samples.length} frames within one 60 Hz frame of the recorder's clock`);
  check(samples.length > 100 && share >= 0.99, "the heard row within one frame for 99 % of the frames");

  const off = requests.filter((u) => !u.startsWith(origin + "/") && !u.startsWith("data:") && !u.startsWith("blob:"));
  check(off.length === 0, `no request off the local server ${off.join(" ")}`);
  for (const name of ["index.html", "tavrin_core.wasm", "tavrin_core.data", "tavrin_sound.wasm", "tavrin.mo3"]) {
    check(served.includes(name), `served ${name}`);
  }
  console.log(failures === 0 ? "live page test passed" : `live page test: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
