// The exported web page in headless Chromium, served from 127.0.0.1 by a server
// of this test's own: after a click the player runs, a screenshot at a known
// time shows the show's palette colours over at least half the picture, the
// music's currentTime advances with the player's, space pauses, Esc stops, and
// no request goes anywhere but the local server.
//
//   node tests/web/page_test.cjs WEB_DIR NODE_MODULES_DIR
// WEB_DIR: made by tavrin-record --web; NODE_MODULES_DIR holds playwright-core.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const [webDir, modulesDir] = process.argv.slice(2);
const { chromium } = require(path.join(path.resolve(modulesDir), "playwright-core"));

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".cast": "application/x-asciicast",
  ".ogg": "audio/ogg",
};

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// A static server for webDir on 127.0.0.1 with Range support (for the audio).
function serve() {
  const served = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(webDir, path.normalize(name));
    served.push(name);
    if (!file.startsWith(path.resolve(webDir)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const size = fs.statSync(file).size;
    const type = TYPES[path.extname(file)] || "application/octet-stream";
    const range = /bytes=(\d*)-(\d*)/.exec(req.headers.range || "");
    if (range) {
      const start = range[1] ? Number(range[1]) : 0;
      const end = range[2] ? Number(range[2]) : size - 1;
      res.writeHead(206, { "Content-Type": type, "Content-Length": end - start + 1, "Accept-Ranges": "bytes",
                           "Content-Range": `bytes ${start}-${end}/${size}` });
      fs.createReadStream(file, { start, end }).pipe(res);
    } else {
      res.writeHead(200, { "Content-Type": type, "Content-Length": size, "Accept-Ranges": "bytes" });
      fs.createReadStream(file).pipe(res);
    }
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, served, origin: `http://127.0.0.1:${server.address().port}` }));
  });
}

// The 16 colours of the cast's theme as [r, g, b].
function castPalette() {
  const header = JSON.parse(fs.readFileSync(path.join(webDir, "tavrin.cast"), "utf8").split("\n", 1)[0]);
  return header.theme.palette.split(":").map((c) => [1, 3, 5].map((i) => parseInt(c.substr(i, 2), 16)));
}

// Share of the picture's pixels that are one of the palette's colours (within 2 per channel).
function paletteShare(png, palette) {
  const rgb = execFileSync("convert", ["png:-", "-depth", "8", "rgb:-"], { input: png, maxBuffer: 1 << 28 });
  let hits = 0;
  const pixels = rgb.length / 3;
  for (let i = 0; i < rgb.length; i += 3) {
    for (const c of palette) {
      if (Math.abs(rgb[i] - c[0]) <= 2 && Math.abs(rgb[i + 1] - c[1]) <= 2 && Math.abs(rgb[i + 2] - c[2]) <= 2) {
        hits++;
        break;
      }
    }
  }
  // And not one colour alone (a black or unstarted picture).
  const distinct = new Set();
  for (let i = 0; i < rgb.length; i += 3 * 97) distinct.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  return { share: hits / pixels, distinct: distinct.size };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  const { server, served, origin } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tavrin-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
  });
  const requests = [];
  context.on("request", (r) => requests.push(r.url()));
  // The player makes its own Audio element; keep a hold of the one that plays.
  await context.addInitScript(() => {
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      window.tavrinAudio = this;
      return play.apply(this, arguments);
    };
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.tavrinPlayer && window.tavrinPlayer.getDuration() > 0, null,
                               { timeout: 60000 });
    check((await page.title()) === "tavrin", "the page's title");
    check(await page.isVisible("#start"), "a start button before anything plays");
    const before = await page.evaluate(() => window.tavrinPlayer.getCurrentTime());

    await page.click("#start");
    await page.waitForFunction(() => window.tavrinPlayer.getCurrentTime() > 1 && window.tavrinAudio, null,
                               { timeout: 30000 });
    check(before === 0, "nothing played before the click");
    const t1 = await page.evaluate(() => [window.tavrinPlayer.getCurrentTime(), window.tavrinAudio.currentTime]);
    await sleep(3000);
    const t2 = await page.evaluate(() => [window.tavrinPlayer.getCurrentTime(), window.tavrinAudio.currentTime,
                                          window.tavrinAudio.paused, window.tavrinAudio.src]);
    const playerStep = t2[0] - t1[0];
    const audioStep = t2[1] - t1[1];
    console.log(`player ${t1[0].toFixed(2)} -> ${t2[0].toFixed(2)} s, audio ${t1[1].toFixed(2)} -> ${t2[1].toFixed(2)} s`);
    check(playerStep > 2 && playerStep < 4.5, "the player runs after the click");
    check(!t2[2] && t2[3].endsWith("/tavrin.ogg"), "the music plays");
    check(Math.abs(audioStep - playerStep) < 0.5, "the music's time advances with the player's");
    check(Math.abs(t2[1] - t2[0]) < 0.5, "the music's time is the player's");

    // Space pauses: time stands still.
    await page.keyboard.press(" ");
    const p1 = await page.evaluate(() => window.tavrinPlayer.getCurrentTime());
    await sleep(1000);
    const p2 = await page.evaluate(() => [window.tavrinPlayer.getCurrentTime(), window.tavrinAudio.paused]);
    check(p2[0] - p1 < 0.05 && p2[1], "space pauses picture and music");

    // A known time: seek there while paused, then look at the picture.
    const SHOT_AT = 96;
    await page.evaluate((t) => window.tavrinPlayer.seek(t), SHOT_AT);
    await page.waitForFunction((t) => Math.abs(window.tavrinPlayer.getCurrentTime() - t) < 0.05, SHOT_AT);
    await sleep(500);
    const box = await page.locator(".ap-term").first().boundingBox();
    const png = await page.screenshot({ clip: box });
    if (process.env.TAVRIN_WEB_SHOT) {
      fs.writeFileSync(process.env.TAVRIN_WEB_SHOT, await page.screenshot());
    }
    const { share, distinct } = paletteShare(png, castPalette());
    console.log(`palette colours over ${(100 * share).toFixed(1)} % of the picture at ${SHOT_AT} s, ` +
                `${distinct} colours sampled, picture ${Math.round(box.width)} x ${Math.round(box.height)}`);
    check(share >= 0.5, "the show's palette over at least half the picture");
    check(distinct >= 4, "a picture, not a blank");

    // Esc stops: back to the start, the button back.
    await page.keyboard.press(" ");
    await sleep(500);
    await page.keyboard.press("Escape");
    await sleep(500);
    const stopped = await page.evaluate(() => [window.tavrinPlayer.getCurrentTime(), window.tavrinAudio.paused]);
    check(stopped[0] < 0.1 && stopped[1] && (await page.isVisible("#start")), "Esc stops");

    check(errors.length === 0, `no script errors ${errors.join("; ")}`);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const off = requests.filter((u) => !u.startsWith(origin + "/") && !u.startsWith("data:") && !u.startsWith("blob:"));
  check(off.length === 0, `no request off the local server ${off.join(" ")}`);
  for (const name of ["index.html", "asciinema-player.min.js", "asciinema-player.css", "tavrin.cast", "tavrin.ogg"]) {
    check(served.includes(name), `served ${name}`);
  }
  console.log(failures === 0 ? "web page test passed" : `web page test: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
