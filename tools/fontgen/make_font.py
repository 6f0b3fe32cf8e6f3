#!/usr/bin/env python3
"""Builds src/textmode/font_8x12.cpp, the show's own 8 x 12 code page 437 font.

Glyphs drawn by hand live as ASCII art in printable.txt (32..126) and
extras.txt (control pictures, accented letters, Greek and maths signs);
box drawing and the shade and block characters are generated here.

    python3 tools/fontgen/make_font.py            check, then write the .cpp
    python3 tools/fontgen/make_font.py --check    check only
    python3 tools/fontgen/make_font.py --fix      nudge printable.txt toward
                                                  the level table (review after!)
    python3 tools/fontgen/make_font.py --show A   print glyphs as art

The grey converter matches the ink of each 4 x 6 quarter of a glyph
(bits * 16 // 24) against the level table below, so the printable glyphs
must hit those levels exactly; the check fails otherwise.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "src", "textmode", "font_8x12.cpp")
W, H = 8, 12

# Quarter levels (top-left, top-right, bottom-left, bottom-right) of 32..126.
LEVELS_TEXT = """
0/0/0/0 2/8/0/4 4/4/0/0 7/8/6/6 2/9/3/5 2/3/2/4 2/10/6/7 0/5/0/0
2/4/2/3 3/3/2/3 5/5/2/2 3/3/1/1 0/0/1/4 2/2/0/0 0/0/1/2 4/0/0/4
8/8/5/8 0/7/1/6 5/5/2/6 5/4/4/3 6/4/6/3 2/9/4/3 1/8/4/6 7/5/0/4
5/8/4/6 6/8/1/4 1/2/1/2 1/2/2/4 2/4/2/3 2/2/2/2 3/3/2/3 4/5/0/4
8/8/3/6 4/7/5/6 6/8/5/6 4/6/4/5 6/8/4/6 4/8/3/6 6/8/0/6 4/6/6/5
6/8/5/5 0/7/0/6 7/0/4/6 6/8/5/6 0/8/5/6 8/10/5/5 7/10/6/6 6/6/4/5
6/8/0/6 6/6/8/6 6/8/5/6 3/8/4/5 2/8/0/6 6/6/4/6 6/6/3/6 6/7/5/6
4/7/4/6 6/7/0/6 5/7/4/6 1/6/1/5 0/4/4/0 6/1/5/1 3/4/0/0 0/0/2/2
0/3/0/0 2/2/5/6 2/8/5/6 2/3/2/6 6/4/5/6 2/3/3/7 2/8/0/6 2/3/7/8
2/8/5/6 2/4/4/4 5/1/7/4 2/7/4/6 3/4/4/4 2/4/5/7 2/4/5/5 2/3/4/6
2/3/5/10 2/3/8/6 3/3/1/7 2/3/2/5 1/6/2/5 2/2/5/6 2/2/3/6 2/2/5/6
2/2/4/5 2/2/6/7 2/3/2/6 1/6/1/4 2/2/2/2 2/5/0/5 4/5/0/0
"""
LEVELS = {32 + i: tuple(int(v) for v in t.split("/"))
          for i, t in enumerate(LEVELS_TEXT.split())}
assert len(LEVELS) == 95

# Pixel x of a row byte is bit x: the art's left column is bit 0. The
# converter's first and third levels count bits 7-4, the right half of the
# drawn glyph, and its second and fourth levels the left half.
# (row range, art column range) of the first, second, third, fourth level.
QUARTERS = [(range(0, 6), range(4, 8)), (range(0, 6), range(0, 4)),
            (range(6, 12), range(4, 8)), (range(6, 12), range(0, 4))]


def level_of(bits):
    return bits * 16 // 24


def allowed_bits(level):
    return [b for b in range(25) if level_of(b) == level]


def quarter_bits(g):
    return [sum(g[y][x] for y in ys for x in xs) for ys, xs in QUARTERS]


def levels_of(g):
    return tuple(level_of(b) for b in quarter_bits(g))


# ---------------------------------------------------------------- art files

def read_art(name):
    """Returns {code: (rows, header line, line number)} from an art file."""
    glyphs = {}
    path = os.path.join(HERE, name)
    lines = open(path).read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("=="):
            code = int(line.split()[1])
            rows = lines[i + 1:i + 1 + H]
            if len(rows) != H or any(len(r) != W or set(r) - set(".#") for r in rows):
                sys.exit("%s:%d: glyph %d needs %d rows of %d '.'/'#'" % (name, i + 1, code, H, W))
            if code in glyphs:
                sys.exit("%s:%d: glyph %d drawn twice" % (name, i + 1, code))
            glyphs[code] = [[1 if c == "#" else 0 for c in r] for r in rows]
            i += 1 + H
        else:
            i += 1
    return glyphs


def write_art_glyph(name, code, g):
    path = os.path.join(HERE, name)
    lines = open(path).read().split("\n")
    for i, line in enumerate(lines):
        if line.startswith("==") and int(line.split()[1]) == code:
            lines[i + 1:i + 1 + H] = ["".join("#" if v else "." for v in row) for row in g]
            break
    open(path, "w").write("\n".join(lines))


def blank():
    return [[0] * W for _ in range(H)]


def from_bytes(rows):
    return [[(b >> x) & 1 for x in range(W)] for b in rows]


def to_bytes(g):
    return [sum(v << x for x, v in enumerate(row)) for row in g]


# ------------------------------------------------------------ generated glyphs

# Box drawing: arms (up, down, left, right), 0 none, 1 single, 2 double.
BOX = {
    179: (1, 1, 0, 0), 180: (1, 1, 1, 0), 181: (1, 1, 2, 0), 182: (2, 2, 1, 0),
    183: (0, 2, 1, 0), 184: (0, 1, 2, 0), 185: (2, 2, 2, 0), 186: (2, 2, 0, 0),
    187: (0, 2, 2, 0), 188: (2, 0, 2, 0), 189: (2, 0, 1, 0), 190: (1, 0, 2, 0),
    191: (0, 1, 1, 0), 192: (1, 0, 0, 1), 193: (1, 0, 1, 1), 194: (0, 1, 1, 1),
    195: (1, 1, 0, 1), 196: (0, 0, 1, 1), 197: (1, 1, 1, 1), 198: (1, 1, 0, 2),
    199: (2, 2, 0, 1), 200: (2, 0, 0, 2), 201: (0, 2, 0, 2), 202: (2, 0, 2, 2),
    203: (0, 2, 2, 2), 204: (2, 2, 0, 2), 205: (0, 0, 2, 2), 206: (2, 2, 2, 2),
    207: (1, 0, 2, 2), 208: (2, 0, 1, 1), 209: (0, 1, 2, 2), 210: (0, 2, 1, 1),
    211: (2, 0, 0, 1), 212: (1, 0, 0, 2), 213: (0, 1, 0, 2), 214: (0, 2, 0, 1),
    215: (2, 2, 1, 1), 216: (1, 1, 2, 2), 217: (1, 0, 1, 0), 218: (0, 1, 0, 1),
}
BOX_X, BOX_Y = 3, 5  # centre column and row; double lines sit one pixel either side
PAD = 3              # drawn on a padded canvas so arms run past the cell edge


def box_glyph(up, down, left, right):
    cw, ch = W + 2 * PAD, H + 2 * PAD
    cx, cy = BOX_X + PAD, BOX_Y + PAD
    vert = max(up, down)
    horiz = max(left, right)
    band = set()    # area covered by double arms, 3 pixels wide
    single = set()  # single lines, 1 pixel wide

    def add_v(weight, y0, y1):
        if weight == 1:
            for y in range(min(y0, y1), max(y0, y1) + 1):
                single.add((cx, y))
        elif weight == 2:
            for y in range(min(y0, y1), max(y0, y1) + 1):
                for x in (cx - 1, cx, cx + 1):
                    band.add((x, y))

    def centre_extent(weight, across):
        # A double arm meeting a double crossing covers the whole 3 x 3 centre;
        # meeting a single line it stops on that line.
        if weight == 2 and across == 2:
            return 1
        if weight == 2 and across == 1:
            return 0
        if weight == 1 and across == 2:
            return 1
        return 0

    if up:
        add_v(up, 0, cy + (centre_extent(up, horiz) if not down else 1))
    if down:
        add_v(down, ch - 1, cy - (centre_extent(down, horiz) if not up else 1))
    for weight, x0, sign in ((left, 0, 1), (right, cw - 1, -1)):
        if not weight:
            continue
        other = right if sign == 1 else left
        reach = centre_extent(weight, vert) if not other else 1
        x1 = cx + sign * reach
        for x in range(min(x0, x1), max(x0, x1) + 1):
            if weight == 1:
                single.add((x, cy))
            else:
                for y in (cy - 1, cy, cy + 1):
                    band.add((x, y))

    area = band | single
    through_v = up == 1 and down == 1
    through_h = left == 1 and right == 1
    g = blank()
    for y in range(ch):
        for x in range(cw):
            if (x, y) not in area:
                continue
            edge = any((x + dx, y + dy) not in area
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            through = (x, y) in single and (
                (through_v and x == cx) or (through_h and y == cy))
            if edge or through:
                gx, gy = x - PAD, y - PAD
                if 0 <= gx < W and 0 <= gy < H:
                    g[gy][gx] = 1
    return g


def generated():
    out = {}
    for code, arms in BOX.items():
        out[code] = box_glyph(*arms)
    out[176] = from_bytes([0x88, 0x22] * 6)   # light shade, a quarter inked
    out[177] = from_bytes([0xAA, 0x55] * 6)   # medium shade, half
    out[178] = from_bytes([0xEE, 0xBB] * 6)   # dark shade, three quarters
    out[219] = from_bytes([0xFF] * 12)        # full block
    out[220] = from_bytes([0x00] * 6 + [0xFF] * 6)   # lower half
    out[221] = from_bytes([0x0F] * 12)        # left half (bit 0 is leftmost)
    out[222] = from_bytes([0xF0] * 12)        # right half
    out[223] = from_bytes([0xFF] * 6 + [0x00] * 6)   # upper half
    out[0] = blank()
    out[255] = blank()                        # non-breaking space
    return out


# --------------------------------------------------------- composed glyphs

ACCENTS = {  # two rows each, drawn over rows 1-2 of a small letter
    "acute": [".....##.", "....##.."],
    "grave": ["..##....", "...##..."],
    "circumflex": ["...###..", "..##.##."],
    "diaeresis": ["........", "..##.##."],
    "ring": ["...###..", "..##.##."],
    "tilde": ["..###.##", ".##.###."],
}
CAP_ACCENTS = {  # one row, drawn over row 0 of a shortened capital
    "acute": "....##..",
    "diaeresis": "..##.##.",
}


def art_rows(rows):
    return [[1 if c == "#" else 0 for c in r] for r in rows]


def small_with(base, accent, lift=False):
    g = [row[:] for row in base]
    for y in range(0, 4):
        g[y] = [0] * W
    acc = art_rows(ACCENTS[accent])
    g[1], g[2] = acc
    if accent == "ring":
        g[0] = art_rows(["...###.."])[0]
        g[1] = art_rows(["..##.##."])[0]
        g[2] = art_rows(["...###.."])[0]
    return g


def dotless(i_glyph):
    g = [row[:] for row in i_glyph]
    for y in range(0, 4):
        g[y] = [0] * W
    return g


def shortened(cap, drop):
    """Capital on rows 2-9 instead of 1-9, row `drop` left out."""
    body = [cap[y] for y in range(1, 10) if y != drop]
    g = blank()
    for i, row in enumerate(body):
        g[2 + i] = row[:]
    g[10], g[11] = cap[10][:], cap[11][:]
    return g


def with_cedilla(g):
    g = [row[:] for row in g]
    g[10] = art_rows(["....##.."])[0]
    g[11] = art_rows(["...##..."])[0]
    return g


def composed(p):
    """Accented letters built from the printable art."""
    out = {}
    small = lambda ch, acc: small_with(p[ord(ch)], acc)
    i_ = dotless(p[ord("i")])
    out[128] = with_cedilla(p[ord("C")])
    out[129] = small("u", "diaeresis")
    out[130] = small("e", "acute")
    out[131] = small("a", "circumflex")
    out[132] = small("a", "diaeresis")
    out[133] = small("a", "grave")
    out[134] = small("a", "ring")
    out[135] = with_cedilla(p[ord("c")])
    out[136] = small("e", "circumflex")
    out[137] = small("e", "diaeresis")
    out[138] = small("e", "grave")
    out[139] = small_with(i_, "diaeresis")
    out[140] = small_with(i_, "circumflex")
    out[141] = small_with(i_, "grave")
    a_short = shortened(p[ord("A")], 1)
    out[142] = [row[:] for row in a_short]
    out[142][0] = art_rows([CAP_ACCENTS["diaeresis"]])[0]
    out[143] = [row[:] for row in a_short]
    out[143][0] = art_rows(["....##.."])[0]
    out[143][1] = art_rows(["...#..#."])[0]
    out[144] = shortened(p[ord("E")], 4)
    out[144][0] = art_rows([CAP_ACCENTS["acute"]])[0]
    out[147] = small("o", "circumflex")
    out[148] = small("o", "diaeresis")
    out[149] = small("o", "grave")
    out[150] = small("u", "circumflex")
    out[151] = small("u", "grave")
    out[152] = small("y", "diaeresis")
    out[153] = shortened(p[ord("O")], 4)
    out[153][0] = art_rows([CAP_ACCENTS["diaeresis"]])[0]
    out[154] = shortened(p[ord("U")], 4)
    out[154][0] = art_rows([CAP_ACCENTS["diaeresis"]])[0]
    out[160] = small("a", "acute")
    out[161] = small_with(i_, "acute")
    out[162] = small("o", "acute")
    out[163] = small("u", "acute")
    out[164] = small("n", "tilde")
    out[165] = shortened_more(p[ord("N")])
    return out


def shortened_more(cap):
    """Capital on rows 3-9 (rows 4 and 6 left out), a tilde on rows 0-1."""
    body = [cap[y] for y in range(1, 10) if y not in (4, 6)]
    g = blank()
    for i, row in enumerate(body):
        g[3 + i] = row[:]
    g[0] = art_rows(["..###.##"])[0]
    g[1] = art_rows([".##.###."])[0]
    return g


# ------------------------------------------------------------------ checks

def check(printable):
    bad = []
    for code in range(32, 127):
        got = levels_of(printable[code])
        if got != LEVELS[code]:
            bad.append(code)
    return bad


def describe(code, g):
    bits = quarter_bits(g)
    want = LEVELS[code]
    parts = []
    for q, name in enumerate(("first (top right)", "second (top left)",
                               "third (bottom right)", "fourth (bottom left)")):
        if level_of(bits[q]) != want[q]:
            parts.append("%s has %d, wants %s" % (name, bits[q], allowed_bits(want[q])))
    return "%d %r: %s" % (code, chr(code), "; ".join(parts))


def nudge(g, code):
    """Smallest pixel changes that bring each quarter to its level: ink is
    added beside existing strokes and taken from stroke ends."""
    g = [row[:] for row in g]
    want = LEVELS[code]
    for q, (ys, xs) in enumerate(QUARTERS):
        bits = quarter_bits(g)[q]
        ok = allowed_bits(want[q])
        target = min(ok, key=lambda b: abs(b - bits))
        while bits != target:
            def neighbours(x, y):
                n = 0
                for dx, dy, w in ((1, 0, 2), (-1, 0, 2), (0, 1, 1), (0, -1, 1)):
                    if 0 <= x + dx < W and 0 <= y + dy < H and g[y + dy][x + dx]:
                        n += w
                return n
            cells = [(x, y) for y in ys for x in xs]
            if bits < target:
                cand = [(-neighbours(x, y), abs(y - 5.5), x, y) for x, y in cells
                        if not g[y][x] and 1 <= y <= 9]
                _, _, x, y = min(cand)
                g[y][x] = 1
                bits += 1
            else:
                cand = [(neighbours(x, y), -abs(y - 5.5), x, y) for x, y in cells if g[y][x]]
                _, _, x, y = min(cand)
                g[y][x] = 0
                bits -= 1
    return g


def show(g):
    return ["".join("#" if v else "." for v in row) for row in g]


# ------------------------------------------------------------------ output

def emit(font):
    lines = [
        "// The show's own 8 x 12 code page 437 font, generated by",
        "// tools/fontgen/make_font.py from its ASCII art: edit the art and rerun.",
        "// 12 row bytes per glyph, top row first; pixel x of a row is bit x (bit 0",
        "// leftmost), so the grey converter's bits 7-4 are the glyph's right half.",
        '#include "textmode/font_8x12.h"',
        "",
        "const uint8_t FONT_8X12[256][FONT_GLYPH_H] = {",
    ]
    for code in range(256):
        b = to_bytes(font[code])
        # a comment ending in a backslash would swallow the next line
        label = chr(code) if 33 <= code <= 126 and code != 92 else ""
        label = "backslash" if code == 92 else label
        comment = "  // %d %s" % (code, label) if label else "  // %d" % code
        lines.append("    {" + ", ".join("0x%02X" % v for v in b) + "}," + comment.rstrip())
    lines.append("};")
    lines.append("")
    open(OUT, "w").write("\n".join(lines))


def check_fixed(font):
    """Glyphs whose exact bytes other code relies on."""
    fixed = {
        65: [0x00, 0x0C, 0x1E, 0x33, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x33, 0x00, 0x00],
        219: [0xFF] * 12,
        177: [0xAA, 0x55] * 6,
        32: [0x00] * 12,
    }
    for code, want in fixed.items():
        if to_bytes(font[code]) != want:
            sys.exit("glyph %d must be %s" % (code, " ".join("%02X" % b for b in want)))


def build():
    printable = read_art("printable.txt")
    extras = read_art("extras.txt")
    font = {}
    font.update(generated())
    font.update(printable)
    font.update(composed(printable))
    for code, g in extras.items():
        if code in font:
            sys.exit("extras.txt: glyph %d is made elsewhere" % code)
        font[code] = g
    missing = [c for c in range(256) if c not in font]
    if not missing:
        check_fixed(font)
    return printable, font, missing


def main():
    args = sys.argv[1:]
    printable, font, missing = build()
    if args[:1] == ["--show"]:
        codes = [int(a) if a.isdigit() else ord(a) for a in args[1:]]
        for i in range(0, len(codes), 8):
            group = codes[i:i + 8]
            print("   ".join("%-8s" % c for c in group))
            for y in range(H):
                print("   ".join(show(font[c])[y] for c in group))
            print()
        return 0
    if args[:1] == ["--fix"]:
        for code in check(printable):
            fixed = nudge(printable[code], code)
            print(describe(code, printable[code]))
            for a, b in zip(show(printable[code]), show(fixed)):
                print("   %s   %s" % (a, b))
            write_art_glyph("printable.txt", code, fixed)
        return 0
    bad = check(printable)
    for code in bad:
        print(describe(code, printable[code]))
    if missing:
        print("missing glyphs: %s" % missing)
    if bad or missing:
        print("%d glyphs off their levels, %d missing" % (len(bad), len(missing)))
        return 1
    if args[:1] != ["--check"]:
        emit(font)
        print("wrote %s" % os.path.relpath(OUT, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
