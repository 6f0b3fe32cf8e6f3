#!/usr/bin/env bash
# Builds everything and runs the tests.
#   ./test.sh         release build (build/, without the web player in a new tree)
#                     and its quick tests (ctest -L quick), a short sound check among them
#   ./test.sh --all   what CI runs: every test of build/, the slow ones too (whole-show
#                     soaks, minutes of music on a sound server), then the AddressSanitizer
#                     + UndefinedBehaviorSanitizer build (build-asan/) and all its tests,
#                     and a short run of every fuzz target (build-fuzz/, clang)
# Which tests are slow: TAVRIN_SLOW_TESTS in CMakeLists.txt.
set -u
cd "$(dirname "$0")"
. scripts/common.sh

all=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    *) die "unknown option: $arg (use --all)" ;;
  esac
done

if [ "$all" -eq 1 ]; then
  ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $FULL_TEST_PACKAGES
  labels=()
  jobs=$(nproc)
else
  ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
  labels=(-L quick)
  # Most quick tests wait on a terminal, a pty or real time rather than the
  # CPU: twice as many at once as cores. The full run keeps one a core, as
  # its soaks keep the CPU busy beside the tests that time the terminal.
  jobs=$((2 * $(nproc)))
fi
# The web player (an npm download into the build tree) is for tavrin-record
# --web only: a new tree of the quick run goes without it, and --all turns it
# on (also in a tree configured before npm was there, which finds it now).
if [ "$all" -eq 1 ] && [ -f build/CMakeCache.txt ] &&
   grep -q -e '^TAVRIN_WEB:BOOL=OFF' -e '^TAVRIN_NPM:FILEPATH=.*NOTFOUND' build/CMakeCache.txt; then
  cmake -S . -B build -DTAVRIN_WEB=ON >/dev/null || die "cmake configure failed (build)"
fi
if [ "$all" -eq 1 ]; then
  build_tree build
else
  build_tree build -DTAVRIN_WEB=OFF
fi
generate_data build
(cd build && ctest --output-on-failure -j"$jobs" "${labels[@]}") || die "tests failed (build/)"

if [ "$all" -eq 1 ]; then
  build_tree build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd build-asan && ctest --output-on-failure -j"$(nproc)") || die "tests failed (build-asan/, sanitizers)"
  # Kept crash inputs first, then 15 seconds per target, under the sanitizers' own defaults.
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS scripts/fuzz.sh 15 || die "fuzzing found a crash (build-fuzz/*.log)"
fi
echo "test.sh: all tests passed"
