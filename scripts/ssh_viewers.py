#!/usr/bin/env python3
"""Serves the show over ssh to viewers on 127.0.0.1 and measures what each costs.

Starts a private sshd (its own port, host key, user key and configuration in
a temporary folder; `ForceCommand` runs the show with --mute from the
repository), connects --viewers clients with `ssh -tt` in pseudo-terminals,
checks that each sees the picture, measures for --seconds the CPU time of
every show and of every sshd session process from /proc, then sends Esc to
each and checks that each show ended with status 0 and gave the terminal
back (the alternate screen left).

    scripts/ssh_viewers.py                 # one viewer
    scripts/ssh_viewers.py --viewers 10 --seconds 20
    scripts/ssh_viewers.py --readme        # the README's own sshd_config lines

Run as root (sshd, and a login as root with the key); needs openssh-server
and openssh-client. Prints "check: pass" or "check: FAIL" (exit 0 or 1).
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

FRAME_START = b"\x1b[?25l"
LEAVE_SCREEN = b"\x1b[?1049l"
TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except OSError:
        return None


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                rest = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(rest[1]) == pid:
            found.append(int(entry))
    return found


def descendants(pid):
    out = []
    todo = [pid]
    while todo:
        for c in children(todo.pop()):
            out.append(c)
            todo.append(c)
    return out


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def readme_block(repo, user, program):
    """The README's sshd_config lines ("Serve it over ssh"), its user and the
    program's path replaced; the Match block must come last in the file."""
    with open(os.path.join(repo, "README.md")) as f:
        text = f.read()
    section = text[text.index("## Serve it over ssh"):]
    section = section[:section.index("\n## ", 1)]
    after = section[section.index("sshd_config.d/tavrin.conf"):]
    lines = after.split("\n")[1:]
    while lines and not lines[0].startswith("    "):
        lines = lines[1:]
    block = []
    for line in lines:
        if not line.startswith("    ") and line.strip():
            break
        block.append(line[4:])
    config = "\n".join(block).strip() + "\n"
    if "Match User tavrin-demo" not in config or "ForceCommand /usr/games/tavrin " not in config:
        raise RuntimeError("README: no Match block for tavrin-demo with /usr/games/tavrin")
    return (config.replace("Match User tavrin-demo", "Match User %s" % user)
                  .replace("ForceCommand /usr/games/tavrin ", "ForceCommand %s " % program))


def start_sshd(work, show_command, readme=None):
    host_key = os.path.join(work, "host_key")
    user_key = os.path.join(work, "user_key")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", host_key], check=True)
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", user_key], check=True)
    shutil.copy(user_key + ".pub", os.path.join(work, "authorized_keys"))
    port = free_port()
    config = os.path.join(work, "sshd_config")
    with open(config, "w") as f:
        f.write("Port %d\nListenAddress 127.0.0.1\nHostKey %s\nPidFile %s\n" %
                (port, host_key, os.path.join(work, "sshd.pid")))
        f.write("AuthorizedKeysFile %s\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n" %
                os.path.join(work, "authorized_keys"))
        f.write("UsePAM no\nPermitRootLogin prohibit-password\nStrictModes no\nMaxSessions 64\n"
                "PrintMotd no\nPrintLastLog no\n")
        if readme is not None:
            f.write(readme)  # MaxStartups, AcceptEnv and ForceCommand as the README gives them
        else:
            f.write("MaxStartups 64\nAcceptEnv LANG\nForceCommand %s\n" % show_command)
    os.makedirs("/run/sshd", exist_ok=True)
    proc = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config], stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "sshd.log"), "w"))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return proc, port, user_key
        except OSError:
            time.sleep(0.1)
    proc.kill()
    raise RuntimeError("sshd did not listen (log: %s/sshd.log)" % work)


class Viewer:
    def __init__(self, port, key, cols, rows, user="root", send_colorterm=False):
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("COLORTERM", None)
        extra = []
        if send_colorterm:  # a client with SendEnv COLORTERM: the show then sends 24-bit colour
            env["COLORTERM"] = "truecolor"
            extra = ["-o", "SendEnv=COLORTERM"]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe("ssh", ["ssh", "-tt", "-q", "-i", key, "-p", str(port), "-o", "StrictHostKeyChecking=no",
                               "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes"] + extra +
                       ["%s@127.0.0.1" % user], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.out = bytearray()
        self.status = None

    def pump(self):
        while select.select([self.fd], [], [], 0)[0]:
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                data = b""
            if not data:
                return False
            self.out += data
        return True

    def frames(self):
        return self.out.count(FRAME_START)

    def wait(self, limit):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.pump()
            done, st = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pump()
                self.status = os.waitstatus_to_exitcode(st)
                return
            time.sleep(0.02)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--viewers", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=5.0, help="measured for this long once all see the picture")
    ap.add_argument("--build", default="build")
    ap.add_argument("--size", default="80x24")
    ap.add_argument("--readme", action="store_true",
                    help="the README's sshd_config lines and Match block (its user and program replaced)")
    args = ap.parse_args()
    cols, rows = (int(v) for v in args.size.split("x"))
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    binary = os.path.join(os.path.abspath(args.build), "tavrin")
    work = tempfile.mkdtemp(prefix="tavrin-ssh-")
    sshd = None
    viewers = []
    ok = True
    try:
        show_command = "cd %s && exec %s --mute" % (repo, binary)
        readme = None
        if args.readme:
            import pwd
            user = pwd.getpwuid(os.getuid()).pw_name
            # The program's path: this build's, run from the checkout (its data/).
            readme = readme_block(repo, user, "cd %s && exec %s" % (repo, binary))
            print("sshd_config from the README:\n" + readme.rstrip())
        sshd, port, key = start_sshd(work, show_command, readme)
        viewers = [Viewer(port, key, cols, rows, send_colorterm=args.readme) for _ in range(args.viewers)]
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not all(v.frames() >= 10 for v in viewers):
            for v in viewers:
                v.pump()
            time.sleep(0.02)
        seen = sum(v.frames() >= 10 for v in viewers)
        print("viewers seeing the picture: %d of %d" % (seen, len(viewers)))
        ok = seen == len(viewers)
        if args.readme:
            # AcceptEnv passed COLORTERM: the picture came in 24-bit colour.
            rgb = sum(b"8;2;" in v.out for v in viewers)
            print("viewers given COLORTERM: %d of %d" % (rgb, len(viewers)))
            ok = ok and rgb == len(viewers)
        # Every process under the server: the shows and the sshd sessions.
        procs = [p for p in descendants(sshd.pid)]
        before = {p: cpu_ticks(p) for p in procs}
        bytes_before = sum(len(v.out) for v in viewers)
        t0 = time.monotonic()
        while time.monotonic() - t0 < args.seconds:
            for v in viewers:
                v.pump()
            time.sleep(0.02)
        wall = time.monotonic() - t0
        after = {p: cpu_ticks(p) for p in procs}
        received = sum(len(v.out) for v in viewers) - bytes_before
        per = {}
        for p in procs:
            if before[p] is None or after[p] is None:
                continue
            per.setdefault(comm(p), []).append(100.0 * (after[p] - before[p]) / TICKS / wall)
        total = 0.0
        for name, values in sorted(per.items()):
            total += sum(values)
            print("%-8s %2d processes: %.2f %% of a core each on average (%.2f..%.2f), %.1f %% in all" %
                  (name, len(values), sum(values) / len(values), min(values), max(values), sum(values)))
        print("all processes under sshd: %.1f %% of a core; %.0f kB/s to each viewer" %
              (total, received / wall / 1000.0 / max(len(viewers), 1)))
        for v in viewers:
            os.write(v.fd, b"\x1b")
        for v in viewers:
            v.wait(15)
        clean = sum(v.status == 0 and LEAVE_SCREEN in v.out for v in viewers)
        print("clean exits after Esc: %d of %d" % (clean, len(viewers)))
        ok = ok and clean == len(viewers)
    finally:
        for v in viewers:
            if v.status is None:
                try:
                    os.kill(v.pid, 9)
                    os.waitpid(v.pid, 0)
                except OSError:
                    pass
            os.close(v.fd)
        if sshd is not None:
            sshd.terminate()
            sshd.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("check: %s" % ("pass" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
