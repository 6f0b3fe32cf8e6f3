#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60) after replaying the kept
# regression inputs. Corpora grow in build-fuzz/corpus/ (not committed); a crash
# input worth keeping goes to fuzz/regressions/<target>/.
#   scripts/fuzz.sh [SECONDS]
set -u
cd "$(dirname "$0")/.."
. scripts/common.sh
seconds=${1:-60}
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_FUZZ=ON \
    -DTAVRIN_TESTS=OFF -DTAVRIN_BENCH=OFF || die "fuzz configure failed"
fi
cmake --build build-fuzz -j"$(nproc)" || die "fuzz build failed"
status=0
for target in build-fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  regressions=fuzz/regressions/$name
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$target" "$regressions"/* >/dev/null 2>&1 || { echo "$name: a kept regression input fails"; status=1; }
  fi
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus" \
    > "build-fuzz/$name.log" 2>&1 || { echo "$name: crash, see build-fuzz/$name.log"; status=1; }
  grep -E 'stat::number_of_executed_units' "build-fuzz/$name.log" | sed "s/^/  /"
done
exit $status
