#!/bin/sh
# Hand-run: what the live show costs in a detached tmux pane, per colour mode:
# bytes a second it sends (through pipe-pane) and the CPU share of the show
# and of the tmux server, over a window of the show's first seconds.
# Usage: scripts/tmux-cost.sh [SECONDS] [COLS ROWS] [-- extra show options]
# TAVRIN: the show binary (default build/tavrin); MODES: the colour modes,
# separated by commas (default all five: "--color palette,--color rgb,...").
# Needs tmux and a build in build/ with data generated.
set -eu
cd "$(dirname "$0")/.."
SECONDS_RUN=${1:-20}
COLS=${2:-80}
ROWS=${3:-50}
shift $(( $# < 3 ? $# : 3 ))
[ "${1:-}" = "--" ] && shift
EXTRA="$*"
SHOW=${TAVRIN:-build/tavrin}
MODES=${MODES:-"--color palette,--color rgb,--color rgb --shades blend,--color 256,--color 16"}
TICKS=$(getconf CLK_TCK)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# CPU ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

printf '%-26s %12s %10s %10s\n' "mode" "bytes/s" "show CPU" "tmux CPU"
IFS_SAVED=$IFS
IFS=,
set -- $MODES
IFS=$IFS_SAVED
for MODE in "$@"; do
    SOCK="tavrin-cost-$$"
    tmux -L "$SOCK" -f /dev/null new-session -d -x "$COLS" -y "$ROWS" \
        "sh -c 'echo \$\$ > $WORK/pid; exec $SHOW $MODE $EXTRA' 2>$WORK/err; sleep 60"
    tmux -L "$SOCK" pipe-pane -O -t 0 "cat > $WORK/bytes"
    SERVER=$(tmux -L "$SOCK" display -p '#{pid}')
    sleep 2  # loading
    PID=$(cat "$WORK/pid")
    B0=$(stat -c %s "$WORK/bytes"); S0=$(ticks "$PID"); T0=$(ticks "$SERVER")
    sleep "$SECONDS_RUN"
    B1=$(stat -c %s "$WORK/bytes"); S1=$(ticks "$PID"); T1=$(ticks "$SERVER")
    tmux -L "$SOCK" send-keys -t 0 Escape
    sleep 1
    tmux -L "$SOCK" kill-server 2>/dev/null || true
    awk -v m="$MODE" -v b=$((B1 - B0)) -v s=$((S1 - S0)) -v t=$((T1 - T0)) -v n="$SECONDS_RUN" -v hz="$TICKS" \
        'BEGIN { printf "%-26s %12.0f %9.1f%% %9.1f%%\n", m, b / n, 100 * s / hz / n, 100 * t / hz / n }'
done
