#!/bin/sh
# The show's figures in one table: records the sound and a picture every
# EVERY frames (default 2) with the recorder (a few CPU minutes), then
# measures them with scripts/show_figures.py (loudness per order and section,
# the loudness range and the climax's margins, the low end, the song's last
# sound; flashes per second, dark runs, climax white, the ball at the edge,
# still runs, how long each text page is complete).
#
#   scripts/show-figures.sh [DIR]      # DIR defaults to /tmp/tavrin-figures
#   REUSE=1 scripts/show-figures.sh    # measure an earlier recording again
#   SHEET=1 scripts/show-figures.sh    # also DIR/sheet.png, a still every 2 s,
#                                      # and DIR/sheet-1x2.png, the same as 80 x 25 cells
#
# Run from the repository root after a build (build/tavrin-record) with data/
# generated. Needs ffmpeg, python3 with numpy (Debian: python3-numpy) and, for
# the sheets, ImageMagick; PYTHON=... picks another interpreter.
set -eu
DIR=${1:-/tmp/tavrin-figures}
BUILD=${BUILD:-build}
EVERY=${EVERY:-2}
if [ "${REUSE:-0}" != 1 ] || [ ! -f "$DIR/show.wav" ]; then
  rm -rf "$DIR/frames"
  mkdir -p "$DIR/frames"
  # A still at the start of every order marks the order boundaries.
  AT=$(seq -s, 0 37 | sed 's/\([0-9][0-9]*\)/\1:0/g')
  "$BUILD/tavrin-record" --wav "$DIR/show.wav" --png "$DIR/frames" --pixels --every "$EVERY" --at "$AT"
fi
"${PYTHON:-/usr/bin/python3}" "$(dirname "$0")/show_figures.py" "$DIR" "${DATA:-data}"
# Contact sheets: the still nearest every second second, labelled with its time
# and order:row; the 1x2 one from the recorder's cell stills.
if [ "${SHEET:-0}" = 1 ]; then
  sheet() {  # folder, output
    files=""
    last=$(ls "$1" | sed -n 's/^frame_\([0-9]*\)_.*/\1/p' | sort -n | tail -1)
    f=0
    while [ "$f" -le "$last" ]; do
      name=$(ls "$1" | awk -F'[_.]' -v f="$f" '$2 + 0 >= f { print; exit }')
      [ -n "$name" ] && files="$files $1/$name"
      f=$((f + 120))
    done
    # shellcheck disable=SC2086
    montage $files -font DejaVu-Sans -pointsize 10 -fill '#c0c0c0' \
      -set label '%[fx:floor(t*2)]s' -geometry 160x100+2+2 -tile 10x -background '#202020' "$2" 2>/dev/null ||
      montage $files -geometry 160x100+2+2 -tile 10x -background '#202020' "$2"
    echo "Contact sheet: $2"
  }
  sheet "$DIR/frames" "$DIR/sheet.png"
  rm -rf "$DIR/cells"
  mkdir -p "$DIR/cells"
  "$BUILD/tavrin-record" --png "$DIR/cells" --layout 1x2 --every 120 >/dev/null
  sheet "$DIR/cells" "$DIR/sheet-1x2.png"
fi
