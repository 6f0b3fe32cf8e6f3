#!/usr/bin/env python3
"""The show's figures from one recording.

Sound: loudness per order and per section (ffmpeg's ebur128), the loudness
range, the climax's margins over the breakdown (orders 17-19) and the release
(orders 28-37), order 4 over order 3, the low end (20-120 Hz) of the climax
against the intro, stereo side/mid and band shares, the order-to-order
correlation, and how the last sound dies away before the file ends.
Pictures: flashes per one-second window (a flash: the mean grey rising by 10
points of 100 or more and falling back by as much, the darker side below 80),
dark and dim frames and runs, climax white frames and contrast, the coda's length, ball frames lit at the frame's edge,
the longest still run outside the text pages, and how long each text page
stays complete (from data/text2.txt and the text writer's timing).

Reads DIR/show.wav and DIR/frames/frame_<frame>_<order>_<row>.png as written by
  tavrin-record --wav DIR/show.wav --png DIR/frames --pixels --every 2 --at 0:0,1:0,...
(scripts/show-figures.sh makes them). Order starts come from the frames' own
order and row, so tempo changes in the song are measured as they play.
Needs python3-numpy and ffmpeg.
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
CLIMAX = range(24, 28)
BREAKDOWN = range(17, 20)
RELEASE = range(28, 38)
TEXT_ORDERS = range(31, 38)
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


def frame_pixels(frames):
    """RGB of each picture scaled to 80 x 50 (a cell a pixel), 0..1."""
    pix = np.zeros((len(frames), 50, 80, 3))
    chunk = 2000
    for first in range(0, len(frames), chunk):
        part = frames[first:first + chunk]
        with tempfile.TemporaryDirectory() as tmp:
            for k, f in enumerate(part):
                os.symlink(os.path.abspath(f[3]), os.path.join(tmp, "%06d.png" % k))
            raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", os.path.join(tmp, "%06d.png"), "-vf",
                                  "scale=80:50:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                 check=True, capture_output=True).stdout
        pix[first:first + len(part)] = np.frombuffer(raw, dtype=np.uint8).reshape(len(part), 50, 80, 3) / 255.0
    return pix


def lufs(wav, start, length):
    out = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-ss", "%.4f" % start, "-t", "%.4f" % length,
                          "-i", wav, "-af", "ebur128", "-f", "null", "-"], capture_output=True, text=True).stderr
    summary = out[out.rfind("Summary:"):]
    i = re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary)
    lra = re.search(r"LRA:\s+([\d.]+) LU", summary)
    return (float(i.group(1)) if i else float("nan")), (float(lra.group(1)) if lra else float("nan"))


def runs_of(flags, times):
    """(seconds, first index, last index) of every run of True, longest first."""
    runs, i = [], 0
    while i < len(flags):
        if flags[i]:
            j = i
            while j + 1 < len(flags) and flags[j + 1]:
                j += 1
            step = times[1] - times[0] if len(times) > 1 else 0
            runs.append((times[j] - times[i] + step, i, j))
            i = j + 1
        else:
            i += 1
    return sorted(runs, key=lambda r: -r[0])


def flashes(times, grey):
    """Flashes in a mean-grey series (0..100): the series is cut into turning
    points at least 10 points apart (a rise of 10 or more confirms the trough
    before it, a fall of 10 or more the peak); each peak counts when the darker
    of the troughs on its two sides is below 80. Returns the peak times."""
    turns = []  # (time, level, +1 peak / -1 trough)
    rising, ext_t, ext_v = False, times[0], grey[0]
    for t, v in zip(times[1:], grey[1:]):
        if rising:
            if v > ext_v:
                ext_t, ext_v = t, v
            elif ext_v - v >= 10:
                turns.append((ext_t, ext_v, 1))
                rising, ext_t, ext_v = False, t, v
        else:
            if v < ext_v:
                ext_t, ext_v = t, v
            elif v - ext_v >= 10:
                turns.append((ext_t, ext_v, -1))
                rising, ext_t, ext_v = True, t, v
    turns.append((ext_t, ext_v, 1 if rising else -1))
    peaks = []
    for k, (t, v, kind) in enumerate(turns):
        if kind != 1 or k == 0 or k + 1 >= len(turns):
            continue
        if min(turns[k - 1][1], turns[k + 1][1]) < 80:
            peaks.append(t)
    return peaks


def text_pages(path):
    """Seconds each page of the closing text shows every word in full: from its
    last character's full strength (t = 0.3 i + 1, i the byte index in the page)
    until the wipe-off cut reaches its first character (cut = (trunc(2t) - 70) x 19
    bytes), with t = 0.1 tau and tau growing 3.3 a tick (66 a second)."""
    try:
        text = open(path, "rb").read()
    except OSError:
        return []
    out = []
    for p in range(7):
        page = text[105 * p:105 * p + 105]
        drawn = [i for i, b in enumerate(page) if 0x30 <= b <= 0x5A and i > 0]
        if not drawn:
            out.append(0.0)
            continue
        full = 0.3 * drawn[-1] + 1
        # The cut hides byte i once (trunc(2t) - 70) x 19 >= i.
        k = 71
        while (k - 70) * 19 < drawn[0]:
            k += 1
        gone = min(k / 2.0, 37.5)  # the page changes at tau 375
        out.append(max(0.0, (gone - full) / 6.6))
    return out


def main():
    d = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tavrin-figures"
    data = sys.argv[2] if len(sys.argv) > 2 else "data"
    wav_path = os.path.join(d, "show.wav")
    frames = read_frames(os.path.join(d, "frames"))
    if not frames:
        sys.exit("no frames in %s/frames" % d)

    # Order boundaries from the frames' own music positions.
    first = {}
    for fr, o, r, _ in frames:
        first.setdefault(o, fr)
    orders = sorted(first)
    starts, ends = {}, {}
    for i, o in enumerate(orders):
        starts[o] = first[o] / FPS
        ends[o] = (first[orders[i + 1]] if i + 1 < len(orders) else frames[-1][0] + 1) / FPS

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

    def band_dbfs(sig, lo, hi):
        # RMS of the band-limited signal (Parseval over a plain FFT), dB of full scale.
        spec = np.abs(np.fft.rfft(sig)) ** 2
        hz = np.fft.rfftfreq(len(sig), 1.0 / rate)
        ms = 2 * spec[(hz >= lo) & (hz < hi)].sum() / len(sig) ** 2
        return db(ms)

    def section_lufs(rng):
        a, b = min(rng), max(rng)
        return lufs(wav_path, starts[a], ends[b] - starts[a])[0]

    total_i, total_lra = lufs(wav_path, 0, len(mid) / rate)
    peak = 20 * np.log10(max(np.abs(pcm).max(), 1e-9))
    print("Whole show: %.1f LUFS integrated, loudness range %.1f LU, peak %.2f dBFS, %.2f s" % (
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
    climax_l = section_lufs(CLIMAX)
    breakdown_l = section_lufs(BREAKDOWN)
    release_l = section_lufs(RELEASE)
    print("Sections: climax 24-27 %.1f LUFS, breakdown 17-19 %.1f LUFS (%.1f LU under), release 28-37 %.1f LUFS "
          "(%.1f LU under)" % (climax_l, breakdown_l, climax_l - breakdown_l, release_l, climax_l - release_l))
    print("Order 4 over order 3: %+.1f LU" % (loud[4] - loud[3]))
    intro, climax = mid[span(0, 3)], mid[span(24, 27)]
    print("Low end, dBFS: intro 20-60 Hz %.1f, 60-120 Hz %.1f, 20-120 Hz %.1f; climax 20-60 Hz %.1f, 60-120 Hz %.1f, "
          "20-120 Hz %.1f" % (band_dbfs(intro, 20, 60), band_dbfs(intro, 60, 120), band_dbfs(intro, 20, 120),
                              band_dbfs(climax, 20, 60), band_dbfs(climax, 60, 120), band_dbfs(climax, 20, 120)))
    # The end: level of the last 0.1 s, and when the sound last rose above -60 dBFS.
    tail = pcm[-rate // 10:]
    win = rate // 20
    levels = [20 * np.log10(max(np.sqrt((pcm[k:k + win] ** 2).mean()), 1e-9)) for k in range(0, len(pcm) - win, win)]
    loud_until = max((k for k, v in enumerate(levels) if v > -60), default=0) * win / rate + win / rate
    print("End: last 0.1 s at %.1f dBFS RMS; last 50 ms window above -60 dBFS ends at %.2f s (file %.2f s)" % (
        20 * np.log10(max(np.sqrt((tail ** 2).mean()), 1e-9)), loud_until, len(pcm) / rate))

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

    # Pictures: the regularly sampled frames (the --at ones only mark the order starts).
    steps = [b[0] - a[0] for a, b in zip(frames, frames[1:]) if b[0] > a[0]]
    every = max(set(steps), key=steps.count)  # the --every step; the --at stills fall between
    sampled = [f for f in frames if f[0] % every == 0]
    pix = frame_pixels(sampled)
    grey = pix.mean(axis=3)
    means = grey.reshape(len(sampled), -1).mean(axis=1)
    times = np.array([f[0] / FPS for f in sampled])
    pos = lambda k: "%d:%d" % (sampled[k][1], sampled[k][2])
    print()
    print("Frames: %d, one every %d of %d a second" % (len(sampled), every, FPS))

    peaks = flashes(times, 100 * means)
    worst, worst_t = 0, 0.0
    for k, t in enumerate(peaks):
        n = sum(1 for u in peaks[k:] if u < t + 1.0)
        if n > worst:
            worst, worst_t = n, t
    over = sum(1 for k, t in enumerate(peaks) if sum(1 for u in peaks[k:] if u < t + 1.0) > 2)
    print("Flashes: %d; most in one second: %d (from %.2f s: %s); windows with more than two: %d" % (
        len(peaks), worst, worst_t, ", ".join("%.2f" % u for u in peaks if worst_t <= u < worst_t + 1.0), over))

    dark = means < 0.03
    print("Dark frames (mean grey below 3 %%): %.1f %%" % (100.0 * dark.mean()))
    runs = runs_of(dark, times)
    print("Longest dark runs: " + ", ".join("%.2f s at %.2f s (%s-%s)" % (r[0], times[r[1]], pos(r[1]), pos(r[2]))
                                            for r in runs[:5]))
    dim = means < 0.05
    dim_runs = runs_of(dim, times)
    print("Dim frames (mean grey below 5 %%): %.1f %%; longest runs: " % (100.0 * dim.mean()) +
          ", ".join("%.2f s at %.2f s" % (r[0], times[r[1]]) for r in dim_runs[:4]))
    cl = np.array([f[1] in CLIMAX for f in sampled])
    if cl.any():
        m = means[cl]
        # Contrast: the grey standard deviation of the climax frame of median mean grey.
        order_k = np.flatnonzero(cl)[np.argsort(m)[len(m) // 2]]
        print("Climax frames: %d, mean grey %.1f %%, above 70 %%: %.1f %%, above 90 %%: %.1f %%; "
              "median frame grey std %.1f %%" % (len(m), 100 * m.mean(), 100 * (m > 0.7).mean(),
                                                 100 * (m > 0.9).mean(), 100 * grey[order_k].std()))
    if 28 in starts and 37 in ends:
        print("Coda (orders 28-37): %.1f s; show %.1f s" % (ends[37] - starts[28], ends[37]))

    # The ball: lit (any channel above 24 of 255) at the frame's edge before it leaves at 8:55.
    ball = [k for k, f in enumerate(sampled) if f[1] == 7 or (f[1] == 8 and f[2] < 55)]
    if ball:
        lit = pix[ball].max(axis=3) > 24 / 255
        edge = lit[:, :, 0].any(axis=1) | lit[:, :, 79].any(axis=1) | lit[:, 0, :].any(axis=1) | lit[:, 49, :].any(axis=1)
        col79 = lit[:, :, 79].sum(axis=1)
        print("Ball: %d frames lit at the edge (%.2f s), at most %d rows lit in column 79; frames under 3 %% grey "
              "after its first second: %d of %d; mean grey %.1f %%" % (
                  edge.sum(), edge.sum() * every / FPS, col79.max(),
                  sum(1 for k in ball if means[k] < 0.03 and times[k] > times[ball[0]] + 1), len(ball),
                  100 * means[ball].mean()))

    # Still: no pixel changes by more than 1 of 255 from the frame before (dark frames aside).
    diff = np.abs(np.diff(pix, axis=0)).max(axis=(1, 2, 3))
    still = np.concatenate([[False], diff <= 1.5 / 255]) & ~dark
    still &= np.array([f[1] not in TEXT_ORDERS for f in sampled])
    sruns = runs_of(still, times)
    print("Longest still runs outside the text pages: " + ", ".join(
        "%.2f s at %.2f s (%s-%s)" % (r[0], times[r[1]], pos(r[1]), pos(r[2])) for r in sruns[:3]))
    pages = text_pages(os.path.join(data, "text2.txt"))
    print("Text pages complete for (s): " + ", ".join("%.1f" % p for p in pages))

    print()
    print("section     orders  mean grey  dark %%  change (mean per sampled frame, 0..1)".replace("%%", "%"))
    for name, a, b in SECTIONS:
        idx = [k for k, f in enumerate(sampled) if a <= f[1] <= b]
        if len(idx) < 2:
            continue
        g = grey[idx]
        change = np.abs(np.diff(g, axis=0)).mean()
        print("%-10s %3d-%-3d %9.1f %7.1f %7.3f" % (name, a, b, 100 * means[idx].mean(), 100 * dark[idx].mean(), change))


if __name__ == "__main__":
    main()
