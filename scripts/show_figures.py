#!/usr/bin/env python3
"""The show's figures from one recording: loudness per order (ffmpeg's
ebur128), the climax margin, stereo side/mid and band shares per section, the
order-to-order correlation of the sound, dark-frame runs and climax brightness.

Reads DIR/show.wav and DIR/frames/frame_<frame>_<order>_<row>.png as written by
  tavrin-record --wav DIR/show.wav --png DIR/frames --pixels --every 15 --at 0:0,1:0,...
(scripts/show-figures.sh makes them). Needs python3-numpy and ffmpeg.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

FPS = 60
EVERY = 15
ROW = 0.08  # seconds per row: speed 4 at tempo 125
CLIMAX = range(24, 28)
# The show's sections, by order.
SECTIONS = [
    ("intro", 0, 3), ("tube", 4, 6), ("ball", 7, 8), ("lens", 9, 10), ("wipe+pole", 11, 14),
    ("machine", 15, 16), ("breakdown", 17, 20), ("welcome", 21, 23), ("climax", 24, 27),
    ("warp", 28, 28), ("coda", 29, 37),
]
BANDS = [(0, 60, "sub<60"), (60, 120, "60-120"), (120, 250, "120-250"), (250, 500, "250-500"),
         (500, 2000, "500-2k"), (2000, 8000, "2k-8k"), (8000, 16000, "8k-16k"), (16000, 1e9, ">16k")]


def db(x):
    return 10.0 * np.log10(max(float(x), 1e-20))


def read_frames(folder):
    rx = re.compile(r"frame_(\d+)_(\d+)_(\d+)\.png$")
    frames = []
    for path in glob.glob(os.path.join(folder, "frame_*.png")):
        m = rx.search(path)
        if m:
            frames.append((int(m.group(1)), int(m.group(2)), int(m.group(3)), path))
    frames.sort()
    return frames


def mean_greys(frames):
    """Mean of (R + G + B) / 3 over each picture, 0..1 (the 8 x 8 pixel blocks averaged by ffmpeg)."""
    with tempfile.TemporaryDirectory() as tmp:
        for k, f in enumerate(frames):
            os.symlink(os.path.abspath(f[3]), os.path.join(tmp, "%06d.png" % k))
        raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", os.path.join(tmp, "%06d.png"), "-vf",
                              "scale=80:50:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             check=True, capture_output=True).stdout
    pix = np.frombuffer(raw, dtype=np.uint8).reshape(len(frames), 50, 80, 3).astype(np.float64) / 255.0
    return pix.mean(axis=3)  # grey per pixel


def lufs(wav, start, length):
    out = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-ss", "%.4f" % start, "-t", "%.4f" % length,
                          "-i", wav, "-af", "ebur128", "-f", "null", "-"], capture_output=True, text=True).stderr
    summary = out[out.rfind("Summary:"):]
    i = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    lra = re.search(r"LRA:\s+([\d.]+) LU", summary)
    return (float(i.group(1)) if i else float("nan")), (float(lra.group(1)) if lra else float("nan"))


def main():
    d = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tavrin-figures"
    wav_path = os.path.join(d, "show.wav")
    frames = read_frames(os.path.join(d, "frames"))
    if not frames:
        sys.exit("no frames in %s/frames" % d)

    # Order boundaries: every row lasts ROW seconds (no tempo changes), so an order's
    # length in rows follows from the frames of the first stills in it and the next one.
    first = {}
    for fr, o, r, _ in frames:
        first.setdefault(o, fr)
    orders = sorted(first)
    starts, ends, t = {}, {}, 0.0
    for i, o in enumerate(orders):
        nxt = first[orders[i + 1]] if i + 1 < len(orders) else frames[-1][0] + 1
        rows = max(1, round((nxt - first[o]) / FPS / ROW))
        starts[o], ends[o] = t, t + rows * ROW
        t += rows * ROW

    with wave.open(wav_path) as w:
        rate = w.getframerate()
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, 2).astype(np.float64) / 32768
    left, right = pcm[:, 0], pcm[:, 1]
    mid, side = (left + right) / 2, (left - right) / 2

    def span(a, b):
        return slice(int(starts[a] * rate), int(ends[b] * rate))

    def bands(sig):
        spec = np.abs(np.fft.rfft(sig * np.hanning(len(sig)))) ** 2
        hz = np.fft.rfftfreq(len(sig), 1.0 / rate)
        total = spec.sum()
        shares = [db(spec[(hz >= lo) & (hz < hi)].sum() / total) for lo, hi, _ in BANDS]
        return shares, float((spec * hz).sum() / total)

    total_i, total_lra = lufs(wav_path, 0, len(mid) / rate)
    peak = 20 * np.log10(max(np.abs(pcm).max(), 1e-9))
    print("Whole show: %.1f LUFS integrated, loudness range %.1f LU, peak %.2f dBFS, %.1f s" % (
        total_i, total_lra, peak, len(mid) / rate))
    print()
    print("order  start   secs   LUFS  side/mid  sub<60  120-500  >16k  centroid")
    loud = {}
    for o in orders:
        s = span(o, o)
        loud[o], _ = lufs(wav_path, starts[o], ends[o] - starts[o])
        sh, cen = bands(mid[s])
        low_mid = db(10 ** (sh[2] / 10) + 10 ** (sh[3] / 10))
        print("%5d %6.2f %6.2f %6.1f %8.1f %7.1f %8.1f %5.1f %8.0f" % (
            o, starts[o], ends[o] - starts[o], loud[o], db((side[s] ** 2).sum() / (mid[s] ** 2).sum()),
            sh[0], low_mid, sh[7], cen))
    climax_min = min(loud[o] for o in CLIMAX if o in loud)
    outside = max((loud[o], o) for o in orders if o not in CLIMAX)
    print()
    print("Climax margin: quietest climax order %.1f LUFS, loudest other order %.1f LUFS (order %d): %+.1f LU" % (
        climax_min, outside[0], outside[1], climax_min - outside[0]))

    print()
    print("section     orders  side/mid  " + " ".join("%8s" % b[2] for b in BANDS) + "  centroid")
    for name, a, b in SECTIONS:
        if a not in starts or b not in ends:
            continue
        s = span(a, b)
        sh, cen = bands(mid[s])
        print("%-10s %3d-%-3d %8.1f  " % (name, a, b, db((side[s] ** 2).sum() / (mid[s] ** 2).sum())) +
              " ".join("%8.1f" % v for v in sh) + "  %8.0f" % cen)

    # Order-to-order correlation of the mono sound, over the shorter order's length.
    segs = [mid[span(o, o)] for o in orders]
    pairs = []
    for i in range(len(segs)):
        for j in range(i + 1, len(segs)):
            n = min(len(segs[i]), len(segs[j]))
            a, b = segs[i][:n] - segs[i][:n].mean(), segs[j][:n] - segs[j][:n].mean()
            den = np.sqrt((a * a).sum() * (b * b).sum())
            pairs.append((float((a * b).sum() / den) if den > 0 else 0.0, orders[i], orders[j]))
    pairs.sort(reverse=True)
    print()
    print("Correlation between orders, highest: " + ", ".join("%d/%d %.2f" % (p[1], p[2], p[0]) for p in pairs[:6]))
    print("Pairs above 0.9: %d" % sum(1 for p in pairs if p[0] > 0.9))
    near = {(p[1], p[2]): p[0] for p in pairs}
    print("Climax neighbours: " + ", ".join("%d/%d %.2f" % (o, o + 1, near[(o, o + 1)]) for o in (24, 25, 26)
                                            if (o, o + 1) in near))

    # Pictures: the frames taken every EVERY frames (the --at ones only mark the order starts).
    sampled = [f for f in frames if f[0] % EVERY == 0]
    grey = mean_greys(sampled)
    means = grey.reshape(len(sampled), -1).mean(axis=1)
    dark = means < 0.03
    print()
    print("Frames: %d sampled every %d of %d a second" % (len(sampled), EVERY, FPS))
    print("Dark frames (mean grey below 3 %%): %.1f %%" % (100.0 * dark.mean()))
    runs, i = [], 0
    while i < len(sampled):
        if dark[i]:
            j = i
            while j + 1 < len(sampled) and dark[j + 1]:
                j += 1
            runs.append(((j - i + 1) * EVERY / FPS, sampled[i], sampled[j]))
            i = j + 1
        else:
            i += 1
    runs.sort(key=lambda r: -r[0])
    print("Longest dark runs: " + ", ".join("%.2f s (%d:%d-%d:%d)" % (r[0], r[1][1], r[1][2], r[2][1], r[2][2])
                                            for r in runs[:6]))
    cl = np.array([f[1] in CLIMAX for f in sampled])
    if cl.any():
        m = means[cl]
        print("Climax frames: %d, mean grey %.1f %%, above 70 %%: %.1f %%, above 90 %%: %.1f %%" % (
            len(m), 100 * m.mean(), 100 * (m > 0.7).mean(), 100 * (m > 0.9).mean()))
        # The twin tunnels open each climax order on white by themselves (a fade-in at 24,
        # flashes at 25-27); what the music's flash cues add shows after those openings.
        later = np.array([f[1] in CLIMAX and f[2] >= 8 for f in sampled])
        print("  after the first 8 rows of each climax order: %d frames, above 90 %%: %.1f %%" % (
            later.sum(), 100 * (means[later] > 0.9).mean()))
    print()
    print("section     orders  mean grey  dark %  change")
    for name, a, b in SECTIONS:
        idx = [k for k, f in enumerate(sampled) if a <= f[1] <= b]
        if len(idx) < 2:
            continue
        g = grey[idx]
        change = np.abs(np.diff(g, axis=0)).mean()
        print("%-10s %3d-%-3d %9.1f %7.1f %7.3f" % (name, a, b, 100 * means[idx].mean(), 100 * dark[idx].mean(), change))


if __name__ == "__main__":
    main()
