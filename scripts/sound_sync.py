#!/usr/bin/env python3
"""Measures how the picture keeps time with the sound, on a private sound server.

Starts a private PipeWire (pipewire, wireplumber and pipewire-pulse under
dbus-run-session) or PulseAudio with a null sink, plays the show into it in a
pseudo-terminal, records the sink's monitor, aligns the recording with the
module as the decoder renders it (build/tavrin-soundref) and prints, per
picture event, when the picture showed it minus when it was heard, and every
gap: a run of exact zeros in the recording where the music has sound.

    scripts/sound_sync.py --server pipewire               # the whole show
    scripts/sound_sync.py --server pulseaudio --latency 60
    scripts/sound_sync.py --server pulseaudio --seconds 146 --check 20
    scripts/sound_sync.py --server pipewire --player pacat  # the chain's own gaps

Picture events are the sharpest changes the scenes make on the music: the
cut to the tube at order 4 row 0 (20 s into the show), the white flashes that
open orders 24-27 and those on every sync row of 24-27 (114-138 s), and
order 33 row 0; a shorter run counts those it reaches. Each event's picture
time is the frame, within 200 ms of the sound (less where events are closer),
whose mean brightness changes most, up or down.

Times come from CLOCK_MONOTONIC on both sides: the picture's from the moment
the show's bytes for a frame arrive on the terminal, the sound's from the
moment the recorder receives the sink's samples (a chunk that arrives holding
frames up to e says frame e had passed; the soonest such delivery over two
seconds around the event dates it, so the monitor's own buffering drops out)
plus the null sink's latency as the server reports it (pactl; PipeWire
reports 0). The recording asks for 5 ms of latency (--monitor-latency): under
PipeWire that sets the whole graph's cycle to 256 frames, as a low-latency
client on a desktop would; 40 ms leaves the default cycle of 1024 frames.

With --player pacat or pw-play the show does not run: that player plays the
decoder's render of the same stretch through the same chain, asking for the
--latency given or one second (pacat speaks the PulseAudio protocol, as the
show does; pw-play is a native PipeWire client), and only the gaps are
counted: what the server and the recording drop with a client that is never
late.

Run from the repository root after a build, as root or not: the server is
private to the run and ends with it. Needs Python 3 with NumPy, pactl and
parec (pulseaudio-utils), and pulseaudio or pipewire, wireplumber,
pipewire-pulse and dbus-run-session.
"""

import argparse
import fcntl
import os
import pickle
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import wave

import numpy as np

RATE = 44100
MIN_JUMP = 10.0  # the least change in mean brightness (0-255) that counts as an event
SINK = "tavrin_null"
# Picture events: the cut to the tube, the flashes that open orders 24-27,
# and order 33's first row; every sync row (a flash) of 24-27 is added from
# the module.
EVENTS = [(4, 0), (24, 0), (25, 0), (26, 0), (27, 0), (33, 0)]


def monotonic():
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the server

class Server:
    """A private sound server in its own runtime folder."""

    def __init__(self, kind, rate, modules=()):
        self.kind = kind
        self.modules = list(modules)  # PulseAudio: more modules loaded at start
        self.dir = tempfile.mkdtemp(prefix="tavrin-sound-")
        os.chmod(self.dir, 0o700)
        self.env = dict(os.environ)
        self.env["XDG_RUNTIME_DIR"] = self.dir
        self.env["PULSE_RUNTIME_PATH"] = os.path.join(self.dir, "pulse")
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.dir, "pulse", "native")
        self.env["HOME"] = self.dir  # no user configuration, no cookie elsewhere
        self.env.pop("PULSE_LATENCY_MSEC", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.makedirs(os.path.join(self.dir, "pulse"), exist_ok=True)
        self.rate = rate
        self.proc = None
        self.errlog = open(os.path.join(self.dir, "server.log"), "w")

    def start(self):
        if self.kind == "pipewire":
            script = ("pipewire & sleep 0.5; wireplumber & pipewire-pulse & wait")
            self.proc = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", script], env=self.env,
                                         stdout=self.errlog, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        else:
            socket = os.path.join(self.dir, "pulse", "native")
            self.proc = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--use-pid-file=no", "--disable-shm=yes", "--system=no",
                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket] +
                [a for m in self.modules for a in ("-L", m)],
                env=self.env, stdout=self.errlog, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = monotonic() + 20
        while monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the %s server ended at start-up (log: %s)" % (self.kind, self.errlog.name))
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.2)
        else:
            raise RuntimeError("the %s server did not answer in 20 s" % self.kind)
        args = ["pactl", "load-module", "module-null-sink", "sink_name=" + SINK]
        if self.rate:
            args.append("rate=%d" % self.rate)
        subprocess.run(args, env=self.env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["pactl", "set-default-sink", SINK], env=self.env, check=True)
        info = subprocess.run(["pactl", "info"], env=self.env, capture_output=True, text=True).stdout
        name = re.search(r"Server Name: (.*)", info)
        return name.group(1) if name else "?"

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.errlog.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# ------------------------------------------------------------- the recorder

class Recorder:
    """parec on the null sink's monitor; every read timestamped."""

    def __init__(self, env, latency_ms):
        self.proc = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", "--rate=%d" % RATE,
             "--channels=2", "--latency-msec=%d" % latency_ms],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.chunks = []  # (arrival time, bytes)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        fd = self.proc.stdout.fileno()
        while True:
            data = os.read(fd, 1 << 16)
            if not data:
                return
            self.chunks.append((monotonic(), data))

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join()
        raw = b"".join(c for _, c in self.chunks)
        raw = raw[: len(raw) // 4 * 4]
        samples = np.frombuffer(raw, dtype="<i2").reshape(-1, 2)
        # Sample frame index just past each chunk's last frame, and its arrival.
        ends, times, total = [], [], 0
        for t, c in self.chunks:
            total += len(c)
            ends.append(total / 4.0)
            times.append(t)
        return samples, np.array(ends), np.array(times)


class LatencySampler:
    """Every 0.5 s: the null sink's latency and the show's stream latencies as
    the server reports them (pactl), in microseconds."""

    def __init__(self, env):
        self.env = env
        self.sink = []
        self.stream_buffer = []
        self.stream_sink = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            sinks = subprocess.run(["pactl", "list", "sinks"], env=self.env, capture_output=True,
                                   text=True).stdout
            for block in sinks.split("\n\n"):
                if "Name: " + SINK + "\n" in block:
                    m = re.search(r"\tLatency: (\d+) usec", block)
                    if m:
                        self.sink.append(int(m.group(1)))
            inputs = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env, capture_output=True,
                                    text=True).stdout
            for block in inputs.split("\n\n"):
                if "tavrin" not in block.lower():
                    continue
                b = re.search(r"Buffer Latency: (\d+) usec", block)
                k = re.search(r"Sink Latency: (\d+) usec", block)
                if b and k:
                    self.stream_buffer.append(int(b.group(1)))
                    self.stream_sink.append(int(k.group(1)))
            time.sleep(0.5)

    def stop(self):
        self.running = False
        self.thread.join()

    @staticmethod
    def median_ms(values):
        return statistics.median(values) / 1000.0 if values else float("nan")


# ----------------------------------------------------------------- the show

def run_show(binary, env, seconds, cols, rows):
    """Runs the show in a pseudo-terminal; returns [(arrival time, bytes)] and the exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(binary, [binary], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    chunks = []
    start = monotonic()
    sent_esc = False
    status = None
    while True:
        if seconds and not sent_esc and monotonic() - start > seconds:
            os.write(fd, b"\x1b")
            sent_esc = True
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 1 << 16)
            except OSError:
                data = b""
            if not data:
                break
            chunks.append((monotonic(), data))
        else:
            done, st = os.waitpid(pid, os.WNOHANG)
            if done:
                status = st
                break
    if status is None:
        _, status = os.waitpid(pid, 0)
    os.close(fd)
    return chunks, os.waitstatus_to_exitcode(status)


# Brightness of the 16 ANSI colours (normal 0xAA per channel, bright adds 0x55).
def ansi_brightness(index):
    level = 0xAA if index < 8 else 0xFF
    base = 0x55 if index >= 8 else 0
    bits = index & 7
    r = level if bits & 1 else base
    g = level if bits & 2 else base
    b = level if bits & 4 else base
    if index == 8:
        r = g = b = 0x55
    return (r + g + b) / 3.0


def xterm256_brightness(index):
    if index < 16:
        return ansi_brightness(index)
    if index >= 232:
        return 8 + 10 * (index - 232)
    index -= 16
    levels = [0, 95, 135, 175, 215, 255]
    return (levels[index // 36] + levels[index // 6 % 6] + levels[index % 6]) / 3.0


# Colours 0-15 as SGR 30-37/90-97 set them, 256 + n as SGR 38;5;n sets them.
BRIGHT = [ansi_brightness(i % 16) for i in range(256)] + [xterm256_brightness(i) for i in range(256)]
COVER = {" ": 0.0, "\u2591": 0.25, "\u2592": 0.5, "\u2593": 0.75, "\u2588": 1.0}
TOKEN = re.compile(r"\x1b\[([0-9;?]*)([A-Za-z])|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b.|([^\x1b])", re.S)
FRAME_START = "\x1b[?25l"


def picture_frames(chunks, cols, rows):
    """Frames as (arrival time, mean brightness, brightness jump, mean change
    per cell) from the show's bytes."""
    text = b"".join(c for _, c in chunks).decode("utf-8", "replace")
    # Arrival time of every character: the time of the read that brought its bytes.
    byte_ends, times, total = [], [], 0
    for t, c in chunks:
        total += len(c)
        byte_ends.append(total)
        times.append(t)
    # Frames start at FRAME_START; map character offsets back to byte offsets.
    frames = []
    bright = np.zeros((rows, cols))
    fg, bg = 7, 0
    x = y = 0
    pos = 0
    encoded_upto = 0
    byte_pos = 0
    chunk_i = 0
    starts = [m.start() for m in re.finditer(re.escape(FRAME_START), text)]
    starts.append(len(text))
    for k in range(len(starts) - 1):
        a, b = starts[k], starts[k + 1]
        byte_pos += len(text[encoded_upto:a].encode("utf-8", "replace"))
        encoded_upto = a
        while chunk_i < len(byte_ends) - 1 and byte_ends[chunk_i] <= byte_pos:
            chunk_i += 1
        before = bright.mean()
        change = 0.0
        for m in TOKEN.finditer(text, a, b):
            ch = m.group(3)
            if ch is not None:
                # The encoder reaches the next row by CR LF where that is shortest.
                if ch == "\r":
                    x = 0
                    continue
                if ch == "\n":
                    y += 1
                    continue
                if ch < " ":
                    continue
                if 0 <= y < rows and 0 <= x < cols:
                    cover = COVER.get(ch, 0.3)
                    value = BRIGHT[bg] * (1 - cover) + BRIGHT[fg] * cover
                    change += abs(value - bright[y, x])
                    bright[y, x] = value
                x += 1
                continue
            final = m.group(2)
            if final is None:
                continue
            params = m.group(1)
            if final == "H":
                parts = (params or "1;1").split(";")
                y = int(parts[0] or 1) - 1
                x = int(parts[1] or 1) - 1 if len(parts) > 1 else 0
            elif final == "C":
                x += int(params or 1)
            elif final == "J" and params == "2":
                bright[:, :] = BRIGHT[bg]
            elif final == "m":
                codes = [int(p or 0) for p in (params or "0").split(";")]
                j = 0
                while j < len(codes):
                    v = codes[j]
                    j += 1
                    if v in (38, 48) and j + 1 < len(codes) and codes[j] == 5:
                        # 256 colours: what the show sends where no palette answer came back
                        if v == 38:
                            fg = 256 + codes[j + 1]
                        else:
                            bg = 256 + codes[j + 1]
                        j += 2
                    elif v == 0:
                        fg, bg = 7, 0
                    elif 30 <= v <= 37:
                        fg = v - 30
                    elif 90 <= v <= 97:
                        fg = v - 90 + 8
                    elif 40 <= v <= 47:
                        bg = v - 40
                    elif 100 <= v <= 107:
                        bg = v - 100 + 8
        after = bright.mean()
        frames.append((times[chunk_i], after, after - before, change / bright.size))
    return frames


# ------------------------------------------------------------- the analysis

def reference(build, data_dir, workdir):
    raw = os.path.join(workdir, "ref.raw")
    out = subprocess.run([os.path.join(build, "tavrin-soundref"), os.path.join(data_dir, "tavrin.mo3"), raw],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    end = None
    for line in out.splitlines():
        w = line.split()
        if w[0] == "row":
            rows.append((int(w[1]), int(w[2]), int(w[3]), w[4] == "1"))
        elif w[0] == "end":
            end = int(w[1])
    ref = np.fromfile(raw, dtype="<i2").reshape(-1, 2)
    return ref, rows, end


def first_frames(rows):
    """The first time each (order, row) starts on the play path."""
    seen = {}
    for order, row, frame, sync in rows:
        seen.setdefault((order, row), (frame, sync))
    return seen


def event_list(rows):
    first = first_frames(rows)
    wanted = set(EVENTS) | {k for k, (_, sync) in first.items() if sync and 24 <= k[0] <= 27}
    events = sorted((first[k][0], k) for k in wanted if k in first)
    return events


def mono(x):
    return x.astype(np.float64).sum(axis=1)


def correlate_offset(ref_seg, rec, lo, hi, first=False):
    """The shift s in [lo, hi) for which rec[s : s + len(ref_seg)] best matches
    ref_seg (normalised); with first, the best shift near the earliest one
    that scores 0.8 (the music repeats itself)."""
    lo = max(lo, 0)
    hi = min(hi, len(rec) - len(ref_seg))
    if hi <= lo:
        return None, 0.0
    seg = rec[lo: hi + len(ref_seg)]
    n = 1
    while n < len(seg) + len(ref_seg):
        n *= 2
    c = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(ref_seg, n)), n)[: hi - lo]
    sq = np.concatenate(([0.0], np.cumsum(seg * seg)))
    energy = (sq[len(ref_seg):] - sq[: -len(ref_seg)])[: hi - lo]
    score = c / np.sqrt(np.maximum(energy, 1e-9) * max(np.dot(ref_seg, ref_seg), 1e-9))
    i = int(np.argmax(score))
    if first and score[i] >= 0.8:
        i = int(np.argmax(score >= 0.8))
        # the best shift of that first match
        j = i + int(np.argmax(score[i: i + RATE // 20]))
        i = j
    return lo + i, float(score[i])


def zero_runs(rec, min_frames):
    """Runs of exact zeros on both channels, at least min_frames long: [(start, length)]."""
    zero = (rec[:, 0] == 0) & (rec[:, 1] == 0)
    edges = np.diff(np.concatenate(([0], zero.astype(np.int8), [0])))
    starts = np.flatnonzero(edges == 1)
    ends = np.flatnonzero(edges == -1)
    keep = ends - starts >= min_frames
    return list(zip(starts[keep].tolist(), (ends - starts)[keep].tolist()))


def align(ref_m, rec_m, runs, music_end):
    """Recording index minus module frame every quarter second of the
    recording: [(module frame, offset)]. The music repeats itself, so the
    offset is followed from the start in small steps, each searched close to
    the last: from a little below it to a little above it plus the silence
    that the runs of zeros since the last step may have inserted."""
    # The first loud second, found where it first occurs in the recording.
    level = np.sqrt(np.mean(ref_m[: music_end] ** 2))
    start = 0
    while start + RATE < music_end and np.sqrt(np.mean(ref_m[start: start + RATE] ** 2)) < 0.3 * level:
        start += RATE // 10
    seg = ref_m[start: start + RATE]
    pos, score = correlate_offset(seg, rec_m, 0, min(len(rec_m), start + 60 * RATE), first=True)
    if pos is None or score < 0.8:
        raise RuntimeError("the recording does not match the music (best match %.2f)" % score)
    offset = pos - start
    track = [(start + RATE // 2, offset)]
    half = 4096
    slack = RATE // 50
    run_i = 0
    inserted = 0  # frames of zeros since the last step that found the music
    misses = 0
    for r in range(pos + RATE, len(rec_m) - half, RATE // 4):
        while run_i < len(runs) and runs[run_i][0] < r + half:
            inserted += runs[run_i][1]
            run_i += 1
        f = r - offset
        if f + half >= music_end:
            break
        ref_seg = ref_m[f - half: f + half]
        if np.abs(ref_seg).max() < 64:
            continue
        wide = slack * (1 + misses)
        p, s = correlate_offset(ref_seg, rec_m, f - half + offset - wide, f - half + offset + inserted + wide)
        if p is not None and s > 0.7:
            offset = p - (f - half)
            track.append((f, offset))
            inserted = 0
            misses = 0
        else:
            misses = min(misses + 1, 10)
    return track


def event_offset(ref_m, rec_m, track, frame):
    """Recording index of module frame `frame`, refined around the tracked offset."""
    near = min(track, key=lambda t: abs(t[0] - frame))[1]
    half = 2048
    ref_seg = ref_m[frame - half: frame + half]
    if len(ref_seg) < 2 * half or np.abs(ref_seg).max() < 64:
        return frame + near
    p, s = correlate_offset(ref_seg, rec_m, frame - half + near - RATE // 20, frame - half + near + RATE // 20)
    if p is None or s < 0.5:
        return frame + near
    return p + half


def heard_time(index, ends, times):
    """CLOCK_MONOTONIC time at which recording frame `index` was heard. A
    chunk that arrives at t holding the frames up to e says the monitor had
    passed frame e by t; the tightest such bound over two seconds around the
    frame (the chunk delivered soonest) dates the frames."""
    base = times - ends / RATE
    near = np.abs(ends - index) < 2 * RATE
    if not near.any():
        near = np.ones_like(ends, dtype=bool)
    return float(base[near].min()) + index / RATE


def gaps(runs, ref, track):
    """The runs of zeros where the reference, aligned, has sound, between the
    first and the last point of music tracked: [(recording index, frames)]."""
    found = []
    if not track:
        return found
    frames = np.array([t[0] for t in track])
    offsets = np.array([t[1] for t in track])
    first_r = frames[0] + offsets[0] - RATE // 2
    last_r = frames[-1] + offsets[-1]  # the sound stops with the show
    for s, n in runs:
        if s < first_r or s > last_r:
            continue  # before the music or after it
        i = int(np.argmin(np.abs(frames + offsets - s)))
        f = s - offsets[i]
        piece = ref[max(f, 0): max(f, 0) + n]
        if len(piece) and np.abs(piece).max() > 0:
            found.append((int(s), int(n)))
    return found


def play_reference(player, env, ref, seconds, latency_ms, workdir):
    """Plays the decoder's render (its first `seconds`, 0: all) with a
    reference player asking for latency_ms; returns its exit status."""
    if seconds:
        ref = ref[: int(seconds * RATE)]
    if player == "pacat":
        path = os.path.join(workdir, "play.raw")
        ref.astype("<i2").tofile(path)
        args = ["pacat", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=2",
                "--latency-msec=%d" % latency_ms, path]
    else:
        path = os.path.join(workdir, "play.wav")
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(ref.astype("<i2").tobytes())
        args = ["pw-play", "--latency", "%dms" % latency_ms, path]
    return subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def capture(args, cols, rows_n, ref, work):
    """One run of the show (or a reference player) on a private server: the
    terminal's bytes, the recording and the latencies the server reported."""
    server = Server(args.server, args.sink_rate)
    recorder = None
    sampler = None
    try:
        name = server.start()
        log("server: %s" % name)
        recorder = Recorder(server.env, args.monitor_latency)
        sampler = LatencySampler(server.env)
        time.sleep(0.5)
        env = dict(server.env)
        env["TERM"] = "xterm-256color"
        env["SDL_AUDIODRIVER"] = args.driver
        if args.latency:
            env["PULSE_LATENCY_MSEC"] = str(args.latency)
        if args.player == "show":
            chunks, status = run_show(os.path.join(args.build, "tavrin"), env, args.seconds, cols, rows_n)
        else:
            chunks, status = [], play_reference(args.player, env, ref, args.seconds, args.latency or 1000, work)
        time.sleep(0.5)
        sampler.stop()
        rec, ends, times = recorder.stop()
        recorder = None
    finally:
        if sampler is not None:
            sampler.running = False
        if recorder is not None:
            recorder.stop()
        server.stop()
    return {"server": name, "latency": args.latency, "player": args.player, "seconds": args.seconds, "status": status,
            "chunks": chunks, "rec": rec, "ends": ends, "times": times,
            "sink_ms": LatencySampler.median_ms(sampler.sink),
            "buffer_ms": LatencySampler.median_ms(sampler.stream_buffer),
            "stream_sink_ms": LatencySampler.median_ms(sampler.stream_sink)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--server", choices=["pipewire", "pulseaudio"], default="pipewire")
    ap.add_argument("--latency", type=int, default=0,
                    help="PULSE_LATENCY_MSEC for the show (0: unset); a reference player's latency (0: 1000 ms)")
    ap.add_argument("--seconds", type=float, default=0, help="end the show with Esc after this long (0: whole show)")
    ap.add_argument("--build", default="build", help="build folder with tavrin and tavrin-soundref")
    ap.add_argument("--data", default="data")
    ap.add_argument("--driver", default="pulseaudio", help="SDL_AUDIODRIVER for the show")
    ap.add_argument("--player", choices=["show", "pacat", "pw-play"], default="show",
                    help="what plays: the show, or the decoder's render through a reference player (gaps only)")
    ap.add_argument("--sink-rate", type=int, default=0, help="null sink rate (0: the server's default)")
    ap.add_argument("--check", type=float, default=0,
                    help="exit 1 unless there is no gap and the median offset is within this many ms")
    ap.add_argument("--monitor-latency", type=int, default=5,
                    help="latency asked for the monitor recording, ms; under PipeWire it sets the graph cycle (5: 256 frames, 40: 1024)")
    ap.add_argument("--min-gap", type=int, default=32, help="shortest run of zeros counted as a gap (frames)")
    ap.add_argument("--verbose", action="store_true", help="list the frames around every event")
    ap.add_argument("--save", help="keep the run's raw captures in this file (pickle)")
    ap.add_argument("--load", help="analyse a run saved with --save instead of running the show")
    args = ap.parse_args()
    # A terminated run still stops its server and recorder (the finally blocks).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    work = tempfile.mkdtemp(prefix="tavrin-sync-")
    try:
        return measure(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(args, work):
    cols, rows_n = 80, 25
    ref, rows, music_end = reference(args.build, args.data, work)
    if args.load:
        with open(args.load, "rb") as f:
            run = pickle.load(f)
    else:
        run = capture(args, cols, rows_n, ref, work)
    if args.save:
        with open(args.save, "wb") as f:
            pickle.dump(run, f)
    if run["status"] != 0:
        log("the show ended with status %d" % run["status"])
        return 1
    chunks, rec, times = run["chunks"], run["rec"], run["times"]
    if "ends" in run:
        ends = run["ends"]
    else:  # saved by an older version: each chunk's first frame
        ends = np.append(run["starts"][1:], len(rec))
    player = run.get("player", "show")
    if player != "show":
        print("server: %s, player %s asking for %d ms" % (run["server"], player, run["latency"] or 1000))
    else:
        print("server: %s, PULSE_LATENCY_MSEC %s" % (run["server"], run["latency"] or "unset"))
    print("server-reported latency, median: null sink %.1f ms; the show's stream: buffer %.1f ms, sink %.1f ms"
          % (run["sink_ms"], run["buffer_ms"], run["stream_sink_ms"]))
    frames = picture_frames(chunks, cols, rows_n)
    ref_m, rec_m = mono(ref), mono(rec)
    seconds = run["seconds"]
    recorded_music_end = music_end if not seconds else min(music_end, int(seconds * RATE))
    runs = zero_runs(rec, args.min_gap)
    track = align(ref_m, rec_m, runs, recorded_music_end)
    if not track:
        log("no music found in the recording")
        return 1
    events = event_list(rows) if player == "show" else []
    events = [e for e in events if e[0] < recorded_music_end - RATE]
    ftimes = np.array([f[0] for f in frames])
    fjump = np.array([f[2] for f in frames])
    offsets = []
    sink_latency_s = 0.0 if np.isnan(run["sink_ms"]) else run["sink_ms"] / 1000.0
    if events:
        print("event    heard(s)  picture-sound(ms)  jump")
    for i, (frame, (order, row)) in enumerate(events):
        r = event_offset(ref_m, rec_m, track, frame)
        # What reaches the monitor now is heard after the sink's own latency.
        t_sound = heard_time(r, ends, times) + sink_latency_s
        # The window reaches halfway to the neighbouring events, 200 ms at most.
        lo = hi = 0.2
        if i > 0:
            lo = min(lo, (frame - events[i - 1][0]) / RATE / 2)
        if i + 1 < len(events):
            hi = min(hi, (events[i + 1][0] - frame) / RATE / 2)
        sel = np.flatnonzero((ftimes >= t_sound - lo) & (ftimes <= t_sound + hi))
        if len(sel) == 0:
            print("%2d:%-3d  %8.3f  (no frame)" % (order, row, frame / RATE))
            continue
        k = sel[int(np.argmax(np.abs(fjump[sel])))]
        if args.verbose:
            for j in sel:
                print("      frame %+7.1f ms  brightness %6.1f  jump %+6.1f" % ((ftimes[j] - t_sound) * 1000.0, frames[j][1], fjump[j]))
        d = (ftimes[k] - t_sound) * 1000.0
        if abs(fjump[k]) < MIN_JUMP:
            print("%2d:%-3d  %8.3f  (no change)" % (order, row, frame / RATE))
            continue
        offsets.append(d)
        print("%2d:%-3d  %8.3f  %+8.1f  %+6.1f" % (order, row, frame / RATE, d, fjump[k]))
    found = gaps(runs, ref, track)
    drift = (track[-1][1] - track[0][1]) / RATE * 1000.0
    print("gaps: %d" % len(found))
    for s, n in found:
        print("  gap at %.3f s of the recording: %.1f ms" % (s / RATE, n * 1000.0 / RATE))
    print("recording behind the music by %.1f ms more at the end than at the start" % drift)
    if offsets:
        q = np.percentile(offsets, [25, 50, 75])
        print("picture minus sound: median %+.1f ms, IQR %.1f..%.1f ms, %d events"
              % (q[1], q[0], q[2], len(offsets)))
    if args.check:
        ok = not found and (player != "show" or (offsets and abs(statistics.median(offsets)) <= args.check))
        print("check: %s" % ("pass" if ok else "FAIL"))
        return 0 if ok else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
