#!/bin/sh
# The show's figures in one table: records the sound and a picture every 15
# frames with the recorder (a few CPU minutes), then measures them with
# scripts/show_figures.py (loudness per order through ffmpeg's ebur128, the
# climax margin, stereo and band shares per section, the order-to-order
# correlation, dark-frame runs, climax brightness).
#
#   scripts/show-figures.sh [DIR]      # DIR defaults to /tmp/tavrin-figures
#   REUSE=1 scripts/show-figures.sh    # measure an earlier recording again
#   SHEET=1 scripts/show-figures.sh    # also DIR/sheet.png, four stills of every order
#
# Run from the repository root after a build (build/tavrin-record) with data/
# generated. Needs ffmpeg and python3 with numpy (Debian: python3-numpy;
# PYTHON=... picks another interpreter).
set -eu
DIR=${1:-/tmp/tavrin-figures}
BUILD=${BUILD:-build}
if [ "${REUSE:-0}" != 1 ] || [ ! -f "$DIR/show.wav" ]; then
  rm -rf "$DIR/frames"
  mkdir -p "$DIR/frames"
  # A still at the start of every order marks the order boundaries.
  AT=$(seq -s, 0 37 | sed 's/\([0-9][0-9]*\)/\1:0/g')
  "$BUILD/tavrin-record" --wav "$DIR/show.wav" --png "$DIR/frames" --pixels --every 15 --at "$AT"
fi
"${PYTHON:-/usr/bin/python3}" "$(dirname "$0")/show_figures.py" "$DIR"
# A contact sheet of every order (ImageMagick): the stills nearest rows 8, 24, 40
# and 56, one order a line, labelled order:row.
if [ "${SHEET:-0}" = 1 ]; then
  files=""
  for o in $(seq 0 37); do
    for r in 8 24 40 56; do
      f=$(ls "$DIR/frames" | awk -F'[_.]' -v o="$o" -v r="$r" '$3 + 0 == o && $2 % 15 == 0 { d = $4 - r; if (d < 0) d = -d; if (best == "" || d < bd) { best = $0; bd = d } } END { print best }')
      [ -n "$f" ] && files="$files $DIR/frames/$f"
    done
  done
  # shellcheck disable=SC2086
  montage $files -label '' -geometry 200x125+2+2 -tile 8x -background '#202020' "$DIR/sheet.png"
  echo "Contact sheet: $DIR/sheet.png"
fi
