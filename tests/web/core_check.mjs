// The show compiled to WebAssembly, run over the recorder's clock: the module
// stepped at 60 frames a second by the web sound (libopenmpt built for the
// browser), every frame through the web room, printing the lines of
// `tavrin-record --fps 60 --summary` but the memory line, which
// scripts/web_test.sh compares with the native recorder's, colour and ascii.
//
//   node tests/web/core_check.mjs BUILD_WEB_DIR [ascii]
import { createRequire } from "module";
import fs from "fs";
import path from "path";

const [buildDir, mode] = process.argv.slice(2);
const require = createRequire(import.meta.url);
// The sound module's node branch is CommonJS inside an ES module: it looks for these.
globalThis.require = require;
globalThis.__dirname = path.resolve(buildDir);
const FPS = 60;
const hex = (hi, lo) => (hi >>> 0).toString(16).padStart(8, "0") + (lo >>> 0).toString(16).padStart(8, "0");

// FNV-1a 64 over 8 little-endian bytes, chained: the windows' checksums.
const FNV_PRIME = 0x100000001b3n;
const MASK = (1n << 64n) - 1n;
function fnvChain(seed, value) {
  let h = seed;
  for (let i = 0n; i < 8n; i++) {
    h ^= (value >> (8n * i)) & 0xffn;
    h = (h * FNV_PRIME) & MASK;
  }
  return h;
}
const FNV_SEED = 1469598103934665603n;  // the seed core/checksum.h uses

const { default: TavrinSound } = await import(path.resolve(buildDir, "tavrin_sound.mjs"));
const sound = await TavrinSound({ wasmBinary: fs.readFileSync(path.join(buildDir, "tavrin_sound.wasm")) });
const core = await require(path.resolve(buildDir, "tavrin_core.js"))({
  locateFile: (name) => path.join(path.resolve(buildDir), name),
  print: () => {},
});

const module_ = fs.readFileSync(path.join(path.resolve(buildDir), "tavrin.mo3"));
sound.HEAPU8.set(module_, sound._tavrin_sound_buffer(module_.length));
if (sound._tavrin_sound_offline_open(FPS) !== 0) throw new Error("the module did not open");
if (core._tavrin_load(mode === "ascii" ? 1 : 0) !== 0) throw new Error("the data did not load");

const windows = core._tavrin_schedule_count();
const stats = Array.from({ length: windows }, () => ({ frames: 0n, nonblack: 0n, sum: FNV_SEED }));
let frame = 0;
let ascii = 1;
let ended = false;
let order = 0, row = 0;
for (;;) {
  sound._tavrin_sound_offline_step();
  order = sound._tavrin_sound_offline_order();
  row = sound._tavrin_sound_offline_row();
  const now = Math.floor((frame * 1000) / FPS);
  if (core._tavrin_frame(now, order, row, sound._tavrin_sound_offline_sync())) {
    ended = true;
    break;
  }
  if (mode === "ascii" && !core._tavrin_cells_printable()) ascii = 0;
  const frameSum = BigInt("0x" + hex(core._tavrin_frame_checksum_hi(), core._tavrin_frame_checksum_lo()));
  const nonblack = core._tavrin_frame_nonblack();
  for (let i = 0; i < windows; i++) {
    if (!core._tavrin_schedule_holds(i, order, row)) continue;
    const w = stats[i];
    w.frames++;
    w.nonblack += BigInt(nonblack);
    w.sum = fnvChain(w.sum, frameSum);
  }
  frame++;
}
console.log(`end ${ended ? "reached" : "missed"} ${order}:${row}`);
console.log(`frames ${frame} checksum ${hex(core._tavrin_show_checksum_hi(), core._tavrin_show_checksum_lo())} ` +
            `ascii_printable ${ascii}`);
for (let i = 0; i < windows; i++) {
  const w = stats[i];
  console.log(`window ${i} ${core.UTF8ToString(core._tavrin_schedule_name(i))} frames ${w.frames} ` +
              `nonblack ${w.nonblack} all ${w.sum.toString(16).padStart(16, "0")}`);
}
