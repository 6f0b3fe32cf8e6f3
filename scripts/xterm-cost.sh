#!/bin/sh
# Hand-run: the show's and xterm's CPU share while the show runs in an xterm
# under a private Xvfb, over one stretch of the show after loading (both read
# from /proc over the same seconds). The window's size picks the layout as
# the live show does (xterm's default font: 80x50 gives 1x2, 160x52 2x1).
# Usage: scripts/xterm-cost.sh [SECONDS] [COLS ROWS] [-- show binary and options]
# Needs Xvfb and xterm (scripts/common.sh MEASURE_PACKAGES) and data/.
set -eu
cd "$(dirname "$0")/.."
SECONDS_RUN=${1:-60}
COLS=${2:-80}
ROWS=${3:-50}
shift $(( $# < 3 ? $# : 3 ))
[ "${1:-}" = "--" ] && shift
SHOW=${*:-build/tavrin}
TICKS=$(getconf CLK_TCK)
WORK=$(mktemp -d)

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$WORK/display") xterm -geometry "${COLS}x${ROWS}" \
    -e sh -c "echo \$\$ > $WORK/pid; exec $SHOW" 2>/dev/null &
XTERM=$!
sleep 4  # loading
SHOW_PID=$(cat "$WORK/pid")
S0=$(ticks "$SHOW_PID"); T0=$(ticks "$XTERM")
sleep "$SECONDS_RUN"
S1=$(ticks "$SHOW_PID"); T1=$(ticks "$XTERM")
kill -TERM "$SHOW_PID" 2>/dev/null || true
sleep 1
kill "$XTERM" 2>/dev/null || true
awk -v s=$((S1 - S0)) -v t=$((T1 - T0)) -v n="$SECONDS_RUN" -v hz="$TICKS" -v size="${COLS}x${ROWS}" \
    'BEGIN { printf "%-8s show %5.1f%%  xterm %5.1f%%\n", size, 100 * s / hz / n, 100 * t / hz / n }'
