#!/usr/bin/env python3
"""Link emulator: runs a command on a pseudo-terminal of its own and relays its
bytes to and from this terminal through an emulated network link.

    scripts/linkemu.py --rate 250000 --delay 50 --queue 131072 -- build/tavrin
    scripts/linkemu.py --rate 1000000 --esc-at 20 --report run.json -- build/tavrin
    scripts/linkemu.py -- ssh -tt -p 2222 127.0.0.1 tavrin

Each direction is a link of its own: a sender's buffer (what ssh and TCP
hold: the command's output is read at once, as ssh reads a pty, so a backlog
builds there; --send-buffer 0 stops reading instead, as a slow local
terminal does), a bottleneck queue of --queue bytes drained at --rate bytes a
second in packets of 1448 bytes, then --delay ms of one-way delay. The
terminal's input (keys and its replies) goes the other way through the same
kind of link.

What it measures (written as JSON to --report, a line to standard error with
--verbose):

- lag: for every byte the terminal gets, how long ago the command wrote it.
  A show writes each frame the moment it has drawn it, so this is how far the
  picture is behind the show's own clock, whatever the show does about it.
- frames: frames that reached the terminal, counted by the cursor-hide code
  every frame of the show carries, and their rate.
- esc_to_restore: with --esc-at S the Esc key is pressed S seconds after the
  start (one 0x1b into the input link); the time from that press until the
  terminal gets the code that leaves the alternate screen.
- status: the command's exit status (128 + signal when a signal ended it);
  the emulator exits with it too.

Times are CLOCK_MONOTONIC, in seconds. Only the Python standard library.
"""

import argparse
import collections
import errno
import fcntl
import json
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import tty

PACKET = 1448
FRAME_MARK = b"\x1b[?25l"       # every frame of the show hides the cursor again
LEAVE_MARK = b"\x1b[?1049l"     # the show gives the terminal back
STATUS_QUESTION = b"\x1b[5n"    # device status report: asked by a show that paces itself
MARK_TAIL = max(len(FRAME_MARK), len(LEAVE_MARK), len(STATUS_QUESTION)) - 1


class Link:
    """One direction: sender's buffer -> bottleneck queue (rate) -> delay."""

    def __init__(self, rate, delay_s, queue_cap, send_cap):
        self.rate = float(rate)
        self.delay = delay_s
        self.queue_cap = queue_cap
        self.send_cap = send_cap  # -1: unlimited
        self.send = collections.deque()   # (t_in, bytes)
        self.send_bytes = 0
        self.queue = collections.deque()  # (t_in, t_enq, bytes)
        self.queue_bytes = 0
        self.free_at = 0.0                # the bottleneck finishes its current packet
        self.room_at = 0.0                # the queue last made room
        self.flight = collections.deque() # (deliver_at, t_in, bytes)

    def send_room(self):
        if self.send_cap < 0:
            return 1 << 20
        room = self.send_cap - self.send_bytes
        if self.send_cap == 0:
            room = self.queue_cap - self.queue_bytes - self.send_bytes
        return max(room, 0)

    def take(self, data, t_in):
        for i in range(0, len(data), PACKET):
            chunk = data[i:i + PACKET]
            self.send.append((t_in, chunk))
            self.send_bytes += len(chunk)

    def _fill_queue(self):
        while self.send and self.queue_bytes + len(self.send[0][1]) <= self.queue_cap:
            t_in, chunk = self.send.popleft()
            self.send_bytes -= len(chunk)
            self.queue.append((t_in, max(t_in, self.room_at), chunk))
            self.queue_bytes += len(chunk)

    def step(self, now):
        """Moves time on to now; returns the (t_in, bytes) that arrive."""
        self._fill_queue()
        while self.queue:
            t_in, t_enq, chunk = self.queue[0]
            done = max(self.free_at, t_enq) + len(chunk) / self.rate
            if done > now:
                break
            self.queue.popleft()
            self.queue_bytes -= len(chunk)
            self.free_at = done
            self.room_at = done
            self.flight.append((done + self.delay, t_in, chunk))
            self._fill_queue()
        arrived = []
        while self.flight and self.flight[0][0] <= now:
            _, t_in, chunk = self.flight.popleft()
            arrived.append((t_in, chunk))
        return arrived

    def next_event(self):
        t = float("inf")
        if self.queue:
            t_in, t_enq, chunk = self.queue[0]
            t = max(self.free_at, t_enq) + len(chunk) / self.rate
        if self.flight:
            t = min(t, self.flight[0][0])
        return t

    def empty(self):
        return not (self.send or self.queue or self.flight)


def write_all(fd, data):
    view = memoryview(data)
    while view:
        try:
            n = os.write(fd, view)
        except InterruptedError:
            continue
        except BlockingIOError:
            select.select([], [fd], [], 0.1)
            continue
        except OSError as e:
            if e.errno in (errno.EIO, errno.EPIPE, errno.EBADF):
                return False
            raise
        view = view[n:]
    return True


def window_size(fd):
    try:
        rows, cols, xp, yp = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))
        return rows, cols, xp, yp
    except OSError:
        return 50, 80, 0, 0


def count_new(seen, mark, old):
    """Occurrences of mark in seen that end past its first old bytes."""
    n = 0
    i = seen.find(mark, max(0, old - len(mark) + 1))
    while i >= 0:
        n += 1
        i = seen.find(mark, i + 1)
    return n


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100.0 * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rate", type=float, default=250000, help="bytes a second each way (250000)")
    parser.add_argument("--delay", type=float, default=50, help="one-way delay in ms each way (50)")
    parser.add_argument("--queue", type=int, default=131072, help="bottleneck queue in bytes (131072)")
    parser.add_argument("--send-buffer", type=int, default=-1,
                        help="sender's buffer in bytes: -1 unlimited (ssh), 0 none (a slow pty)")
    parser.add_argument("--size", help="the command's window as COLSxROWS (default: this terminal's)")
    parser.add_argument("--esc-at", type=float, help="press Esc this many seconds after the start")
    parser.add_argument("--warmup", type=float, default=1.0,
                        help="seconds left out of lag_max_after_warmup (1)")
    parser.add_argument("--report", help="write the measurements here as JSON")
    parser.add_argument("--verbose", action="store_true", help="one line of figures on standard error")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command to run")
    if args.rate <= 0 or args.delay < 0 or args.queue < PACKET:
        parser.error("--rate must be above 0, --delay at least 0, --queue at least %d" % PACKET)

    stdin_tty = os.isatty(0)
    rows, cols, xp, yp = window_size(0 if stdin_tty else 1)
    if args.size:
        cols, rows = (int(v) for v in args.size.lower().split("x"))
        xp = yp = 0

    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xp, yp))
    saved = termios.tcgetattr(0) if stdin_tty else None
    if stdin_tty:
        tty.setraw(0)

    resized = [False]
    if stdin_tty and not args.size:
        signal.signal(signal.SIGWINCH, lambda *_: resized.__setitem__(0, True))

    down = Link(args.rate, args.delay / 1000.0, args.queue, args.send_buffer)
    up = Link(args.rate, args.delay / 1000.0, args.queue, -1)
    t0 = time.monotonic()
    lags = []          # (seconds since start, lag) per delivered packet
    frame_times = []
    questions = 0
    tail = b""
    bytes_down = 0
    esc_time = None
    restore_time = None
    child_open = True
    stdin_open = True
    status = None

    try:
        while True:
            now = time.monotonic()
            if resized[0]:
                resized[0] = False
                rows, cols, xp, yp = window_size(0)
                fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xp, yp))
            if args.esc_at is not None and esc_time is None and now - t0 >= args.esc_at and child_open:
                esc_time = now
                up.take(b"\x1b", now)
            for t_in, chunk in down.step(now):
                at = time.monotonic()
                if not write_all(1, chunk):
                    stdin_open = False
                bytes_down += len(chunk)
                lags.append((at - t0, at - t_in))
                seen = tail + chunk
                frame_times.extend([at - t0] * count_new(seen, FRAME_MARK, len(tail)))
                questions += count_new(seen, STATUS_QUESTION, len(tail))
                if restore_time is None and count_new(seen, LEAVE_MARK, len(tail)):
                    restore_time = at
                tail = seen[-MARK_TAIL:]
            for _, chunk in up.step(now):
                if child_open:
                    write_all(master, chunk)
            if not child_open and down.empty():
                break

            wait = min(down.next_event(), up.next_event())
            if args.esc_at is not None and esc_time is None:
                wait = min(wait, t0 + args.esc_at)
            timeout = max(0.0, min(wait - time.monotonic(), 0.5))
            readers = []
            if child_open and down.send_room() > 0:
                readers.append(master)
            if stdin_open:
                readers.append(0)
            try:
                ready, _, _ = select.select(readers, [], [], timeout)
            except InterruptedError:
                continue
            now = time.monotonic()
            if master in ready:
                try:
                    data = os.read(master, min(65536, down.send_room()))
                except OSError:
                    data = b""
                if data:
                    down.take(data, now)
                else:
                    child_open = False
            if 0 in ready:
                try:
                    data = os.read(0, 4096)
                except OSError:
                    data = b""
                if data:
                    up.take(data, now)
                else:
                    stdin_open = False
    finally:
        if saved is not None:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)

    _, wait_status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(wait_status):
        status = 128 + os.WTERMSIG(wait_status)
    else:
        status = os.WEXITSTATUS(wait_status)

    after = [lag for at, lag in lags if at >= args.warmup]
    # Frames on screen before Esc: the rate the viewer saw while the show ran.
    shown = [t for t in frame_times if esc_time is None or t <= esc_time - t0]
    fps = 0.0
    if len(shown) > 1 and shown[-1] > shown[0]:
        fps = (len(shown) - 1) / (shown[-1] - shown[0])
    by_second = [0.0] * (int(max((at for at, _ in lags), default=0.0)) + 1)
    for at, lag in lags:
        by_second[int(at)] = max(by_second[int(at)], round(lag, 3))
    report = {
        "rate": args.rate,
        "delay_ms": args.delay,
        "queue": args.queue,
        "seconds": time.monotonic() - t0,
        "bytes": bytes_down,
        "bytes_per_second": bytes_down / max(time.monotonic() - t0, 1e-9),
        "lag_max": max((lag for _, lag in lags), default=0.0),
        "lag_max_after_warmup": max(after, default=0.0),
        "lag_p50": percentile(after, 50),
        "lag_p95": percentile(after, 95),
        "lag_max_by_second": by_second,
        "frames": len(frame_times),
        "fps": fps,
        "status_questions": questions,
        "esc_to_restore": (restore_time - esc_time) if esc_time is not None and restore_time else None,
        "status": status,
    }
    if args.report:
        with open(args.report, "w") as f:
            json.dump(report, f, indent=1)
    if args.verbose:
        sys.stderr.write(" ".join("%s=%s" % (k, round(v, 3) if isinstance(v, float) else v)
                                  for k, v in report.items()) + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
