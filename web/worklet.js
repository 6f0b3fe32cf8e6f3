// The show's music in an AudioWorklet: libopenmpt (tavrin_sound) renders 128
// frames a call, as the show's own device does; every row that begins is
// posted to the page with the context time of its first frame, so the page
// can tell which row is being heard from the output timestamp.
import "./worklet_env.js";
import TavrinSound from "./tavrin_sound.mjs";

class TavrinMusic extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.sound = null;
    this.stopped = false;
    const { wasm, module } = options.processorOptions;
    TavrinSound({ wasmBinary: wasm, print: () => {}, printErr: () => {} }).then((sound) => {
      sound.HEAPU8.set(new Uint8Array(module), sound._tavrin_sound_buffer(module.byteLength));
      const error = sound._tavrin_sound_open();
      if (error !== 0) {
        this.port.postMessage({ error });
        return;
      }
      this.sound = sound;
      this.port.postMessage({ ready: true });
    });
    this.port.onmessage = (e) => { if (e.data.stop) this.stopped = true; };
  }

  process(_inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    if (this.sound === null || this.stopped) {
      return !this.stopped;
    }
    const s = this.sound;
    const rows = s._tavrin_sound_render(frames);
    const left = new Float32Array(s.HEAPU8.buffer, s._tavrin_sound_left(), frames);
    const right = new Float32Array(s.HEAPU8.buffer, s._tavrin_sound_right(), frames);
    out[0].set(left);
    if (out.length > 1) out[1].set(right);
    for (let i = 0; i < rows; i++) {
      this.port.postMessage({
        time: (currentFrame + s._tavrin_sound_row_offset(i)) / sampleRate,
        order: s._tavrin_sound_row_order(i),
        row: s._tavrin_sound_row_number(i),
        sync: s._tavrin_sound_row_sync(i),
      });
    }
    return true;
  }
}

registerProcessor("tavrin-music", TavrinMusic);
