#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60) after replaying the kept
# regression inputs. Corpora grow in build-fuzz/corpus/ (not committed); a crash
# input worth keeping goes to fuzz/regressions/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# fuzz/<target>.options, when present, holds extra libFuzzer flags for that
# target (blank-separated, "#" starts a comment). A target whose flags end each
# process early (-runs=N) is started again until its SECONDS are spent.
# The targets change into a temporary directory at start-up, so every path
# handed to them is absolute.
set -u
cd "$(dirname "$0")/.."
. scripts/common.sh
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
root=$PWD
out=$root/build-fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_FUZZ=ON \
    -DTAVRIN_TESTS=OFF -DTAVRIN_BENCH=OFF || die "fuzz configure failed"
fi
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" || die "fuzz build failed"

status=0
for name in "${targets[@]}"; do
  target=$out/$name
  options=()
  if [ -f "fuzz/$name.options" ]; then
    read -r -a options <<< "$(sed 's/#.*//' "fuzz/$name.options" | tr '\n' ' ')"
  fi
  corpus=$out/corpus/$name
  mkdir -p "$corpus"
  regressions=$root/fuzz/regressions/$name
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    # Named files run -runs times each: leave that flag out here.
    replay_options=()
    for option in "${options[@]}"; do
      case "$option" in -runs=*) ;; *) replay_options+=("$option") ;; esac
    done
    if ! "$target" "${replay_options[@]}" "$regressions"/* > "$out/$name.replay.log" 2>&1; then
      echo "$name: a kept regression input fails, see build-fuzz/$name.replay.log"
      tail -n 30 "$out/$name.replay.log"
      status=1
    fi
  fi
  echo "fuzzing $name for ${seconds}s ${options[*]}"
  : > "$out/$name.log"
  start=$SECONDS
  executions=0
  while [ $((SECONDS - start)) -lt "$seconds" ]; do
    left=$((seconds - (SECONDS - start)))
    if ! "$target" "${options[@]}" -max_total_time="$left" -print_final_stats=1 \
        -artifact_prefix="$out/$name-" "$corpus" >> "$out/$name.log" 2>&1; then
      echo "$name: CRASH, input saved as build-fuzz/$name-*, log in build-fuzz/$name.log"
      grep -E -A 20 '^==[0-9]+==ERROR|runtime error|deadly signal' "$out/$name.log" | head -n 40
      status=1
      break
    fi
    runs=$(grep -E 'stat::number_of_executed_units' "$out/$name.log" | tail -n 1 | awk '{print $2}')
    executions=$((executions + ${runs:-0}))
  done
  echo "  $name: $executions executions in $((SECONDS - start))s, corpus $(ls "$corpus" | wc -l) inputs"
done
[ "$status" -eq 0 ] || echo "fuzz.sh: FAILED" >&2
exit $status
