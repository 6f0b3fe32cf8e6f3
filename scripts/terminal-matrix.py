#!/usr/bin/env python3
"""Hand-run terminal matrix (not for CI): the live show in real terminals
under Xvfb, with screenshots, one terminal at a time.

Per terminal it prints: how many of the picture's pixels come out in the
show's own colours (a terminal that ignores the palette draws them in its
own), the layout and the picture's aspect on screen (80 x 50 square pixels
give 1.60), whether the palette is the same after the show as before (16
swatches compared), the exit status, the show's and the terminal's CPU
share, and the lines the terminal wrote to its own stderr meanwhile.

Usage: scripts/terminal-matrix.py [--only xterm,st,...] [--size 160x52]
       [--binary build/tavrin] [--seconds 10] [--shots DIR] [-- show options]
Needs: Xvfb, xdotool, ImageMagick (import), the terminals (missing ones are
skipped), DejaVu Sans Mono, and data generated in ./data.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "DejaVu Sans Mono"
FONT_PT = 10


def terminals(cols, rows, script):
    """name -> (command, program that must exist). script runs the wrapper."""
    run = ["sh", script]
    geometry = f"{cols}x{rows}"
    xterm = ["xterm", "-fa", FONT, "-fs", str(FONT_PT), "-geometry", geometry]
    return {
        "xterm": (xterm + ["-e"] + run, "xterm"),
        "urxvt": (["urxvt", "-fn", f"xft:{FONT}:size={FONT_PT}", "-geometry", geometry, "-e"] + run, "urxvt"),
        "st": (["stterm", "-f", f"{FONT}:size={FONT_PT}", "-g", geometry, "-e"] + run, "stterm"),
        "kitty": (["kitty", "-o", f"font_family={FONT}", "-o", f"font_size={FONT_PT}",
                   "-o", f"initial_window_width={cols}c", "-o", f"initial_window_height={rows}c",
                   "-o", "remember_window_size=no"] + run, "kitty"),
        "alacritty": (["alacritty", "-o", f"font.normal.family=\"{FONT}\"", "-o", f"font.size={FONT_PT}",
                       "-o", f"window.dimensions.columns={cols}", "-o", f"window.dimensions.lines={rows}",
                       "-e"] + run, "alacritty"),
        "xfce4-terminal": (["xfce4-terminal", "--disable-server", f"--font={FONT} {FONT_PT}",
                            f"--geometry={geometry}", "-x"] + run, "xfce4-terminal"),
        "konsole": (["konsole", "--separate", "--nofork", "--hide-menubar", "--hide-tabbar",
                     "-p", f"Font={FONT},{FONT_PT}", "-p", f"TerminalColumns={cols}",
                     "-p", f"TerminalRows={rows}", "-e"] + run, "konsole"),
        "mlterm": (["mlterm", "--geometry", geometry, "--fontsize", str(FONT_PT), "-e"] + run, "mlterm"),
        "terminology": (["terminology", f"--geometry={geometry}", f"--font={FONT}:{FONT_PT}", "-e",
                         " ".join(run)], "terminology"),
        "qterminal": (["qterminal", "-e", " ".join(run)], "qterminal"),
        "zutty": (["zutty", "-font", "DejaVuSansMono", "-fontsize", str(FONT_PT + 3), "-geometry", geometry,
                   "-e"] + run, "zutty"),
        "tmux-in-xterm": (xterm + ["-e", "tmux", "-L", "tavrin-matrix", "-f", "/dev/null", "new-session"] + run,
                          "tmux"),
        "screen-in-xterm": (xterm + ["-e", "screen", "-q", "-c", "/dev/null"] + run, "screen"),
    }


def show_colours():
    """The show's 16 console colours in 8 bits, from the source of truth."""
    text = open(os.path.join(REPO, "src/textmode/shade_converter.h")).read()
    block = text[text.index("CONSOLE_PALETTE"):]
    levels = [int(x) for t in re.findall(r"\{\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", block[:2000]) for x in t][:48]
    colours = []
    for i in range(16):
        rgb = []
        for k in range(3):
            level = levels[3 * i + k]
            level = 21 if level < 0 or level > 63 else level
            rgb.append((level * 255 + 31) // 63)
        colours.append(tuple(rgb))
    return colours


def screenshot(display, path):
    data = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    if path:
        subprocess.run(["convert", "ppm:-", path], input=data, check=False)
    return parse_ppm(data)


def parse_ppm(data):
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    i += 1
    width, height = int(parts[1]), int(parts[2])
    return width, height, data[i:i + width * height * 3]


def pixel(img, x, y):
    w, _, px = img
    o = (y * w + x) * 3
    return px[o], px[o + 1], px[o + 2]


def near(a, b, tolerance):
    return all(abs(a[k] - b[k]) <= tolerance for k in range(3))


SWATCH_ROW = 2      # 0-based terminal row of the swatches
SWATCH_CELLS = 4    # cells per swatch


def swatch_script():
    """Shell lines that clear the screen and print 16 swatches (SGR 40-47, 100-107)."""
    cells = " " * SWATCH_CELLS
    line = "".join(f"\\033[{40 + n if n < 8 else 92 + n}m{cells}" for n in range(16))
    return (f"printf '\\033[0m\\033[2J\\033[H\\n\\n{line}\\033[0m\\n{line}\\033[0m\\n"
            f"\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n'\n")


def find_swatches(img):
    """The 16 swatch colours, the cell width in pixels and the terminal's own
    background, from the first screen row holding a stretch of at least 12
    runs of one width (the swatches; the first may merge with a black margin
    and the last with a white background, so colours are sampled by position)."""
    w, h, _ = img
    for y in range(0, min(h, 400)):
        runs = []
        x = 0
        while x < w:
            c = pixel(img, x, y)
            start = x
            while x < w and pixel(img, x, y) == c:
                x += 1
            runs.append((start, x, c))
        widths = [b - a for a, b, _ in runs]
        for k in range(len(runs)):
            width = widths[k]
            if width < 12:
                continue
            j = k
            while j < len(runs) and abs(widths[j] - width) <= 1:
                j += 1
            if j - k < 12:
                continue
            width = (runs[j - 1][1] - runs[k][0]) / (j - k)
            # Swatch 0 is black in every palette; if the stretch starts brighter, it lost swatch 0.
            first_dark = sum(runs[k][2]) < 150
            origin = runs[k][0] - (0 if first_dark else width)
            mid_y = y + 3
            colours = [pixel(img, int(origin + (n + 0.5) * width), mid_y) for n in range(16)]
            background = pixel(img, int(origin + 16.5 * width), mid_y)
            return colours, width / SWATCH_CELLS, background, origin
    return None, 0, None, 0


STEP = 3  # sample every third pixel in each direction


def picture_box(images, exclude, region):
    """Bounding box of the pixels that are neither near black nor near any of
    exclude (the terminal's own background), over all images, within region
    (x0, y0, x1, y1: the terminal's window)."""
    box = None
    background = {}
    for img in images:
        w, h, px = img
        for y in range(region[1], min(region[3], h), STEP):
            row = y * w * 3
            for x in range(region[0], min(region[2], w), STEP):
                o = row + x * 3
                c = (px[o], px[o + 1], px[o + 2])
                is_background = background.get(c)
                if is_background is None:
                    is_background = near(c, (0, 0, 0), 24) or any(near(c, e, 8) for e in exclude)
                    background[c] = is_background
                if is_background:
                    continue
                if box is None:
                    box = [x, y, x, y]
                else:
                    box[0] = min(box[0], x)
                    box[1] = min(box[1], y)
                    box[2] = max(box[2], x)
                    box[3] = max(box[3], y)
    return box


def honoured(img, box, colours):
    """Share of the box's coloured pixels (not near black) that are near a show
    colour. Terminals that draw the shade characters themselves fill a cell
    with the mix of its two colours, which counts as not the show's."""
    w, _, px = img
    total = hits = 0
    kind = {}
    for y in range(box[1], box[3] + 1, STEP):
        for x in range(box[0], box[2] + 1, STEP):
            o = (y * w + x) * 3
            c = (px[o], px[o + 1], px[o + 2])
            k = kind.get(c)
            if k is None:
                k = 0 if near(c, (0, 0, 0), 24) else 2 if any(near(c, s, 10) for s in colours) else 1
                kind[c] = k
            if k:
                total += 1
                hits += k == 2
    return 100.0 * hits / total if total else 0.0


def ticks(pid):
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def tree_ticks(pid):
    """CPU ticks of pid and its descendants (a terminal's helpers, tmux's client)."""
    total = ticks(pid)
    try:
        children = open(f"/proc/{pid}/task/{pid}/children").read().split()
    except OSError:
        children = []
    return total + sum(tree_ticks(int(c)) for c in children)


def wait_file(path, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.1)
    return False


def layout_name(cells_w, cells_h):
    w = {160: "2x", 80: "1x", 40: "2x"}.get(cells_w)
    if cells_w == 160:
        return "2x1" if cells_h >= 48 else "?"
    if cells_w == 80:
        return "1x1" if cells_h >= 48 else "1x2"
    if cells_w == 40:
        return "2x2"
    return "?" if w is None else w


def describe_picture(result, images, box, cell_w, colours):
    """The picture's aspect, width in cells, layout and share of the show's colours, into result."""
    bw, bh = box[2] - box[0] + STEP, box[3] - box[1] + STEP
    result["aspect"] = bw / bh
    result["cells_w"] = round(bw / cell_w)
    result["layout"] = layout_name(result["cells_w"], 50)
    if result["cells_w"] == 80:
        # 1x1 or 1x2: the picture's height in cells tells.
        result["layout"] = "1x1" if result["aspect"] < 1.0 else "1x2"
    result["honoured"] = max(honoured(img, box, colours) for img in images)


def run_one(name, command, display, work, cols, rows, seconds, shots, colours):
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("COLORTERM", None)
    env.pop("TMUX", None)
    env.pop("STY", None)
    env["SCREENDIR"] = os.path.join(d, "screens")
    os.makedirs(env["SCREENDIR"], mode=0o700, exist_ok=True)
    stderr = open(os.path.join(d, "terminal-stderr"), "wb")
    proc = subprocess.Popen(command, cwd=REPO, env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                            start_new_session=True)
    result = {"name": name}
    try:
        if not wait_file(os.path.join(d, "swatch1"), 20):
            result["error"] = "did not start"
            return result
        time.sleep(1.0)
        before = screenshot(display, os.path.join(shots, f"{name}-before.png") if shots else None)
        swatches_before, cell_w, default_bg, origin_x = find_swatches(before)
        region = (0, 0, before[0], before[1])
        if cell_w:
            region = (int(origin_x), 0, int(origin_x + (cols + 1) * cell_w), int((rows + 2) * cell_w * 2.6))
        err_mark = os.path.getsize(os.path.join(d, "terminal-stderr"))
        open(os.path.join(d, "go"), "w").close()
        if not wait_file(os.path.join(d, "pid"), 10):
            result["error"] = "show did not start"
            return result
        time.sleep(3.0)  # loading and the first frames
        show_pid = int(open(os.path.join(d, "pid")).read().split()[0])
        s0, t0, w0 = ticks(show_pid), tree_ticks(proc.pid), time.time()
        images = []
        for k in range(4):
            time.sleep(seconds / 4)
            images.append(screenshot(display, os.path.join(shots, f"{name}-show{k}.png") if shots else None))
        s1, t1, w1 = ticks(show_pid), tree_ticks(proc.pid), time.time()
        hz = os.sysconf("SC_CLK_TCK")
        result["show_cpu"] = 100.0 * (s1 - s0) / hz / (w1 - w0)
        result["term_cpu"] = 100.0 * (t1 - t0 - (s1 - s0)) / hz / (w1 - w0)
        exclude = [default_bg] if default_bg is not None else []
        box = picture_box(images, exclude, region)
        if box is not None and cell_w:
            describe_picture(result, images, box, cell_w, colours)
        subprocess.run(["xdotool", "mousemove", "40", "40"], env=env, check=False)
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=False)
        if wait_file(os.path.join(d, "swatch2"), 10):
            result["status"] = open(os.path.join(d, "status")).read().strip()
            time.sleep(1.0)
            after = screenshot(display, os.path.join(shots, f"{name}-after.png") if shots else None)
            swatches_after, _, _, _ = find_swatches(after)
            if swatches_before and swatches_after:
                same = sum(1 for a, b in zip(swatches_before, swatches_after) if near(a, b, 2))
                result["restored"] = f"{same}/16"
        else:
            result["status"] = "no exit"
        stderr.flush()
        noise = open(os.path.join(d, "terminal-stderr"), "rb").read()[err_mark:].decode("utf-8", "replace")
        result["stderr_lines"] = len([l for l in noise.splitlines() if l.strip()])
        result["show_stderr"] = open(os.path.join(d, "show-stderr"), errors="replace").read().strip() \
            if os.path.exists(os.path.join(d, "show-stderr")) else ""
    finally:
        open(os.path.join(d, "done"), "w").close()
        time.sleep(0.5)
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
        stderr.close()
    return result


def load_png(path):
    return parse_ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                                    check=True).stdout)


def analyse_shots(folder, name, cols, rows, colours):
    """The picture figures from the screenshots a run saved (--shots)."""
    result = {"name": name}
    before_path = os.path.join(folder, f"{name}-before.png")
    if not os.path.exists(before_path):
        return None
    before = load_png(before_path)
    swatches_before, cell_w, default_bg, origin_x = find_swatches(before)
    if not cell_w:
        return result
    region = (int(origin_x), 0, int(origin_x + (cols + 1) * cell_w), int((rows + 2) * cell_w * 2.6))
    images = [load_png(os.path.join(folder, f"{name}-show{k}.png")) for k in range(4)
              if os.path.exists(os.path.join(folder, f"{name}-show{k}.png"))]
    box = picture_box(images, [default_bg], region) if images else None
    if box is not None:
        describe_picture(result, images, box, cell_w, colours)
    after_path = os.path.join(folder, f"{name}-after.png")
    if os.path.exists(after_path):
        swatches_after, _, _, _ = find_swatches(load_png(after_path))
        if swatches_before and swatches_after:
            same = sum(1 for a, b in zip(swatches_before, swatches_after) if near(a, b, 2))
            result["restored"] = f"{same}/16"
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--only", default="")
    parser.add_argument("--size", default="160x52")
    parser.add_argument("--binary", default=os.path.join(REPO, "build", "tavrin"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--shots", default="")
    parser.add_argument("--display", default=":93")
    parser.add_argument("--analyse", default="",
                        help="only figure the pictures from the screenshots of an earlier --shots run")
    parser.add_argument("show_args", nargs="*")
    a = parser.parse_args()
    cols, rows = (int(v) for v in a.size.split("x"))
    colours = show_colours()
    if a.analyse:
        print_table([r for r in (analyse_shots(a.analyse, n, cols, rows, colours)
                                 for n in terminals(cols, rows, "x")) if r is not None])
        return
    work = tempfile.mkdtemp(prefix="tavrin-matrix-")
    if a.shots:
        os.makedirs(a.shots, exist_ok=True)
    xvfb = subprocess.Popen(["Xvfb", a.display, "-screen", "0", "1920x1200x24", "-br", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    rows_out = []
    try:
        only = [n for n in a.only.split(",") if n]
        script_for = {}
        for name in terminals(cols, rows, "x"):
            if only and name not in only:
                continue
            d = os.path.join(work, name)
            os.makedirs(d, exist_ok=True)
            script = os.path.join(d, "run.sh")
            with open(script, "w") as f:
                f.write(swatch_script())
                f.write(f": > '{d}/swatch1'\nwhile [ ! -f '{d}/go' ]; do sleep 0.1; done\n")
                show = " ".join([f"'{a.binary}'"] + [f"'{x}'" for x in a.show_args])
                f.write(f"sh -c 'echo $$ > \"{d}/pid\"; exec \"$0\" \"$@\"' {show} 2> '{d}/show-stderr'\n")
                f.write(f"echo $? > '{d}/status'\n")
                f.write(swatch_script())
                f.write(f": > '{d}/swatch2'\nwhile [ ! -f '{d}/done' ]; do sleep 0.1; done\n")
            script_for[name] = script
        for name, script in script_for.items():
            command, program = terminals(cols, rows, script)[name]
            if shutil.which(program) is None or (program != "xterm" and shutil.which(command[0]) is None):
                rows_out.append({"name": name, "error": "not installed"})
                continue
            print(f"... {name}", file=sys.stderr, flush=True)
            rows_out.append(run_one(name, command, a.display, work, cols, rows, a.seconds, a.shots, colours))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print_table(rows_out)


def print_table(rows_out):
    print(f"| terminal | palette honoured | layout | aspect | palette restored | exit | show CPU | terminal CPU | terminal stderr lines |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in rows_out:
        if "error" in r:
            print(f"| {r['name']} | {r['error']} | | | | | | | |")
            continue
        print("| {} | {} | {} | {} | {} | {} | {} | {} | {} |".format(
            r["name"],
            f"{r['honoured']:.0f} %" if "honoured" in r else "?",
            f"{r.get('layout', '?')} ({r.get('cells_w', '?')} cols)",
            f"{r['aspect']:.2f}" if "aspect" in r else "?",
            r.get("restored", "?"),
            r.get("status", "?"),
            f"{r['show_cpu']:.1f} %" if "show_cpu" in r else "?",
            f"{r['term_cpu']:.1f} %" if "term_cpu" in r else "?",
            r.get("stderr_lines", "?")))
        if r.get("show_stderr"):
            print(f"|  | show's stderr: {r['show_stderr'].splitlines()[-1][:100]} | | | | | | | |")


if __name__ == "__main__":
    main()
