#!/usr/bin/env python3
"""The show against a sound server that goes away, comes back, stalls or never answers.

Each case runs the show in a pseudo-terminal on a private server (as
scripts/sound_sync.py does) and prints what happened, ending with
"check: pass" or "check: FAIL" (exit status 0 or 1):

    scripts/sound_outage.py kill        # killed mid-show: the show ends by itself with the music
    scripts/sound_outage.py stall       # stopped (SIGSTOP) --gap s mid-show: the same, on time
    scripts/sound_outage.py restart     # killed and started again: the music comes back within
                                        # --resume ms of the show's position, the picture within
                                        # --check ms of it at the next cut
    scripts/sound_outage.py unload      # the null sink unloaded and loaded again (PulseAudio);
                                        # with --defaults the server moves the stream meanwhile
    scripts/sound_outage.py silent      # a socket that takes the connection and never answers:
                                        # the show starts within --bound s of a run without a server
    scripts/sound_outage.py stop        # the server stopped (SIGSTOP) and continued: as restart

kill and stall end the show by itself, so they last as long as the music: run
them from a folder whose data/ holds a short module (--cwd) for a quick test. The other
cases end the show with Esc. Options: --build (tavrin, tavrin-soundref),
--binary (another tavrin, for a before-and-after), --at and --gap (when the
server goes, for how long).
"""

import argparse
import os
import pty
import select
import signal
import socket
import struct
import sys
import tempfile
import threading
import time

import fcntl
import termios

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_sync as ss  # noqa: E402

COLS, ROWS = 80, 25
CUT_ORDER = (4, 0)  # the cut to the tube, 20 s into the show


def run_show(binary, env, cwd, actions, esc_at, limit):
    """Runs the show in a pty; actions are (seconds, function) run on time;
    Esc at esc_at seconds ("first": half a second after the first frame).
    Returns the output chunks [(time, bytes)], the exit status (None when it
    outlived the limit and was killed) and the start time."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(binary, [binary], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    start = ss.monotonic()
    chunks = []
    pending = sorted(actions, key=lambda a: a[0])
    status = None
    sent_esc = False
    while True:
        now = ss.monotonic() - start
        while pending and now >= pending[0][0]:
            pending.pop(0)[1]()
        if esc_at == "first" and first_frame_time(chunks, start) is not None:
            esc_at = first_frame_time(chunks, start) + 0.5
        if esc_at and esc_at != "first" and not sent_esc and now >= esc_at:
            os.write(fd, b"\x1b")
            sent_esc = True
        if now > limit:
            os.kill(pid, signal.SIGKILL)
        ready, _, _ = select.select([fd], [], [], 0.02)
        if ready:
            try:
                data = os.read(fd, 1 << 16)
            except OSError:
                data = b""
            if data:
                chunks.append((ss.monotonic(), data))
                continue
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            # What is left in the pty (the lines after the show).
            while select.select([fd], [], [], 0.05)[0]:
                try:
                    data = os.read(fd, 1 << 16)
                except OSError:
                    break
                if not data:
                    break
                chunks.append((ss.monotonic(), data))
            status = os.waitstatus_to_exitcode(st) if now <= limit else None
            break
    os.close(fd)
    return chunks, status, start


def reference(args):
    """The decoder's render of the show's module, its rows and its end."""
    work = tempfile.mkdtemp(prefix="tavrin-outage-")
    try:
        return ss.reference(args.build, os.path.join(args.cwd, "data"), work)
    finally:
        ss.shutil.rmtree(work, ignore_errors=True)


def text_of(chunks):
    return b"".join(c for _, c in chunks).decode("utf-8", "replace")


def lines_after(chunks, words):
    """The lines holding words, without the terminal's codes before them."""
    out = text_of(chunks)
    return [l.split("\x1b[?1049l")[-1] for l in out.splitlines() if words in l]


def first_frame_time(chunks, start):
    for t, c in chunks:
        if ss.FRAME_START.encode() in c:
            return t - start
    return None


def restart(server):
    """Kills the server's processes and starts it again in the same folder."""
    kill(server)
    server.proc.wait()
    server.errlog = open(os.path.join(server.dir, "server.log"), "a")
    server.start()


def kill(server):
    os.killpg(server.proc.pid, signal.SIGKILL)


def show_env(server):
    env = dict(server.env)
    env["TERM"] = "xterm-256color"
    env["SDL_AUDIODRIVER"] = "pulseaudio"
    return env


def case_kill(args, stall=False):
    """The server killed (or, with stall, stopped for --gap seconds and
    continued) at --at: the show must end by itself with the music, on time
    (no later than --late seconds after the music's length past the moment
    its first sound was heard), and say so in one line."""
    ref, rows, music_end = reference(args)
    server = ss.Server(args.server, 0)
    state = {}
    try:
        ss.log("server: %s" % server.start())
        state["before"] = ss.Recorder(server.env, args.monitor_latency)

        def away():
            state["before"] = state["before"].stop()
            if stall:
                os.killpg(server.proc.pid, signal.SIGSTOP)
            else:
                kill(server)
        actions = [(args.at, away)]
        if stall:
            actions.append((args.at + args.gap, lambda: os.killpg(server.proc.pid, signal.SIGCONT)))
        chunks, status, start = run_show(args.binary, show_env(server), args.cwd, actions, 0, args.limit)
        ended = chunks[-1][0] - start if chunks else 0
    finally:
        if isinstance(state.get("before"), ss.Recorder):
            state["before"].stop()
        server.stop()
    line = lines_after(chunks, "sound was lost")
    # The music's first sound, heard before the server went.
    rec, ends, times = state["before"]
    loud = np.flatnonzero(np.abs(rec).max(axis=1) > 64) if len(rec) else []
    if len(loud) == 0:
        print("no music recorded before the server went")
        return False
    late = ended - (ss.heard_time(loud[0], ends, times) - start) - music_end / ss.RATE
    print("%s at %.1f s; the show %s after %.1f s, status %s; %+.2f s after the music's length" %
          ("stopped for %.1f s" % args.gap if stall else "killed", args.at,
           "ended by itself" if status is not None else "was still running", ended, status, late))
    print("line after the show: %s" % (line[0].strip() if line else "(none)"))
    return status == 0 and bool(line) and late <= args.late


def case_silent(args):
    folder = tempfile.mkdtemp(prefix="tavrin-mute-socket-")
    path = os.path.join(folder, "native")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(16)
    held = []

    def accept():
        while True:
            try:
                held.append(listener.accept()[0])  # taken, never answered
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    env = dict(os.environ, TERM="xterm-256color", HOME=folder, XDG_RUNTIME_DIR=folder)
    env.pop("SDL_AUDIODRIVER", None)
    times = {}
    for name, server in (("no server", "unix:" + os.path.join(folder, "nothing")), ("never answers", "unix:" + path)):
        env["PULSE_SERVER"] = server
        chunks, status, start = run_show(args.binary, env, args.cwd, [], "first", args.limit)
        first = first_frame_time(chunks, start)
        times[name] = first
        silent = lines_after(chunks, "running silently")
        print("%s: first frame after %s s; %s" % (name, "%.2f" % first if first is not None else "never",
                                                   silent[0].strip() if silent else "(no silent line)"))
        # Esc once the picture is there, then wait for the end.
        if status is None and first is None:
            break
    listener.close()
    for s in held:
        s.close()
    ss.shutil.rmtree(folder, ignore_errors=True)
    a, b = times.get("no server"), times.get("never answers")
    return a is not None and b is not None and b - a <= args.bound


def _esc_after_first_frame(args, env, actions):
    """Runs the show to esc_at, for the restart and stop cases."""
    return run_show(args.binary, env, args.cwd, actions, args.esc, args.limit)


def music_origin(ref_m, rec, ends, times, music_end, before):
    """The CLOCK_MONOTONIC time at which module frame 0 was (or would have
    been) heard, from a recording of the music before frame `before`."""
    rec_m = ss.mono(rec)
    track = ss.align(ref_m, rec_m, ss.zero_runs(rec, 32), min(music_end, before))
    frame, offset = min(track, key=lambda t: abs(t[0] - before + ss.RATE))
    return ss.heard_time(frame + offset, ends, times) - frame / ss.RATE


def server_modules(args):
    # PulseAudio's default set-up keeps a stream whose sink goes: it moves the
    # stream to another sink (a fallback null sink when there is none).
    return ["module-always-sink", "module-rescue-streams"] if args.defaults else []


def case_restart(args, unload=False):
    ref, rows, music_end = reference(args)
    server = ss.Server(args.server, 0, server_modules(args))
    state = {}
    try:
        ss.log("server: %s" % server.start())
        env = show_env(server)
        state["before"] = ss.Recorder(server.env, args.monitor_latency)

        def away():
            state["before"] = state["before"].stop()
            if unload:
                ss.subprocess.run(["pactl", "unload-module", "module-null-sink"], env=server.env)
            else:
                kill(server)

        def back():
            if unload:
                ss.subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=" + ss.SINK],
                                  env=server.env, stdout=ss.subprocess.DEVNULL)
                ss.subprocess.run(["pactl", "set-default-sink", ss.SINK], env=server.env)
            else:
                restart(server)
            state["recorder"] = ss.Recorder(server.env, args.monitor_latency)
            state["sampler"] = ss.LatencySampler(server.env)

        chunks, status, start = _esc_after_first_frame(args, env, [(args.at, away), (args.at + args.gap, back)])
        rec, ends, times = state["recorder"].stop()
        state["sampler"].stop()
        sink_ms = ss.LatencySampler.median_ms(state["sampler"].sink)
    finally:
        if isinstance(state.get("before"), ss.Recorder):
            state["before"].stop()
        server.stop()
    lines = lines_after(chunks, "tavrin: the sound")
    line = lines[0].strip() if lines else ""
    print("line after the show: %s" % (line or "(none)"))
    loud = int(np.abs(rec).max()) if len(rec) else 0
    print("recorded after the server came back: %.1f s, loudest sample %d" % (len(rec) / ss.RATE, loud))
    ok = status == 0 and bool(line) and loud > 1000
    if not args.defaults or not unload:
        ok = ok and "regained" in line
    # The cut to the tube, found in the second recording alone.
    frame = ss.first_frames(rows)[CUT_ORDER][0]
    ref_m, rec_m = ss.mono(ref), ss.mono(rec)
    seg = ref_m[frame - ss.RATE // 2: frame + ss.RATE]
    p, score = ss.correlate_offset(seg, rec_m, 0, len(rec_m))
    if p is None or score < 0.7:
        print("the cut at %d:%d is not in the recording (best match %.2f)" % (CUT_ORDER + (score,)))
        piece = rec_m[ss.RATE: 2 * ss.RATE]
        q, sc = ss.correlate_offset(piece, ref_m, 0, 40 * ss.RATE)
        print("the recording's second second is the music at %.2f s (match %.2f)" % (q / ss.RATE, sc))
        return False
    offset = p - (frame - ss.RATE // 2)
    r = ss.event_offset(ref_m, rec_m, [(frame, offset)], frame)
    heard = ss.heard_time(r, ends, times)
    t_sound = heard + (0.0 if np.isnan(sink_ms) else sink_ms / 1000.0)
    rec0, ends0, times0 = state["before"]
    origin = music_origin(ref_m, rec0, ends0, times0, music_end, int((args.at - 2.5) * ss.RATE))
    behind = (heard - origin - frame / ss.RATE) * 1000.0
    print("the music after it: %+.1f ms behind the show's position" % behind)
    frames = ss.picture_frames(chunks, COLS, ROWS)
    best = max((f for f in frames if abs(f[0] - t_sound) <= 0.2), key=lambda f: abs(f[2]), default=None)
    if best is None or abs(best[2]) < ss.MIN_JUMP:
        print("no picture change near the cut")
        return False
    d = (best[0] - t_sound) * 1000.0
    print("cut at %d:%d heard %.2f s into the show; picture minus sound %+.1f ms" %
          (CUT_ORDER + (t_sound - start, d)))
    return ok and abs(d) <= args.check and abs(behind) <= args.resume


def case_stop(args):
    """The server's processes stopped for --gap seconds and continued: the
    music after it against the show's position, and the picture against the
    sound at the cut after it."""
    ref, rows, music_end = reference(args)
    server = ss.Server(args.server, 0)
    try:
        ss.log("server: %s" % server.start())
        recorder = ss.Recorder(server.env, args.monitor_latency)
        sampler = ss.LatencySampler(server.env)
        chunks, status, start = _esc_after_first_frame(
            args, show_env(server),
            [(args.at, lambda: os.killpg(server.proc.pid, signal.SIGSTOP)),
             (args.at + args.gap, lambda: os.killpg(server.proc.pid, signal.SIGCONT))])
        sampler.stop()
        rec, ends, times = recorder.stop()
    finally:
        server.stop()
    lines = lines_after(chunks, "tavrin: the sound")
    print("line after the show: %s" % (lines[0].strip() if lines else "(none)"))
    frame = ss.first_frames(rows)[CUT_ORDER][0]
    ref_m, rec_m = ss.mono(ref), ss.mono(rec)
    origin = music_origin(ref_m, rec, ends, times, music_end, int((args.at - 2.5) * ss.RATE))
    # The cut, looked for in what was recorded after the server went on.
    after = ends[np.searchsorted(times, start + args.at + args.gap)] if times[-1] > start + args.at + args.gap else 0
    seg = ref_m[frame - ss.RATE // 2: frame + ss.RATE]
    p, score = ss.correlate_offset(seg, rec_m, int(after), len(rec_m))
    if p is None or score < 0.7:
        print("the cut at %d:%d is not in the recording (best match %.2f)" % (CUT_ORDER + (score,)))
        return False
    r = ss.event_offset(ref_m, rec_m, [(frame, p - (frame - ss.RATE // 2))], frame)
    heard = ss.heard_time(r, ends, times)
    behind = (heard - origin - frame / ss.RATE) * 1000.0
    print("the music after it: %+.1f ms behind the show's position" % behind)
    sink = ss.LatencySampler.median_ms(sampler.sink)
    t_sound = heard + (0.0 if np.isnan(sink) else sink / 1000.0)
    frames = ss.picture_frames(chunks, COLS, ROWS)
    best = max((f for f in frames if abs(f[0] - t_sound) <= 0.2), key=lambda f: abs(f[2]), default=None)
    if best is None:
        print("no picture change near the cut")
        return False
    d = (best[0] - t_sound) * 1000.0
    print("stopped at %.1f s for %.1f s; cut at %d:%d heard %.2f s into the show; picture minus sound %+.1f ms" %
          ((args.at, args.gap) + CUT_ORDER + (t_sound - start, d)))
    return status == 0 and abs(d) <= args.check and abs(behind) <= args.resume


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("case", choices=["kill", "stall", "restart", "unload", "silent", "stop"])
    ap.add_argument("--server", choices=["pipewire", "pulseaudio"], default="pulseaudio")
    ap.add_argument("--build", default="build")
    ap.add_argument("--binary", help="the show to run (default: BUILD/tavrin)")
    ap.add_argument("--cwd", default=".", help="run the show here (its data/ folder)")
    ap.add_argument("--at", type=float, default=6.0, help="seconds into the show when the server goes")
    ap.add_argument("--gap", type=float, default=3.0, help="seconds until it comes back")
    ap.add_argument("--esc", type=float, default=27.0, help="Esc after this long (restart, unload, stop)")
    ap.add_argument("--limit", type=float, default=60.0, help="the show is killed after this long")
    ap.add_argument("--check", type=float, default=20.0, help="picture minus sound allowed at the cut, ms")
    ap.add_argument("--bound", type=float, default=3.0,
                    help="silent: start-up may take this much longer than without a server, s")
    ap.add_argument("--late", type=float, default=0.5,
                    help="kill, stall: the show may end this much after the music's length, s")
    ap.add_argument("--resume", type=float, default=30.0,
                    help="restart, unload, stop: the music may come back this far off the show's position, ms")
    ap.add_argument("--defaults", action="store_true",
                    help="PulseAudio as set up by default: a sink that goes moves its streams elsewhere")
    ap.add_argument("--monitor-latency", type=int, default=5)
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary or os.path.join(args.build, "tavrin"))
    args.build = os.path.abspath(args.build)
    args.cwd = os.path.abspath(args.cwd)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if args.case in ("kill", "stall"):
        ok = case_kill(args, stall=args.case == "stall")
    elif args.case == "silent":
        ok = case_silent(args)
    elif args.case == "stop":
        ok = case_stop(args)
    else:
        ok = case_restart(args, unload=args.case == "unload")
    print("check: %s" % ("pass" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
