#!/usr/bin/env bash
# Builds everything and runs every test.
#   ./test.sh         release build (build/) and its tests
#   ./test.sh --all   also the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#                     and a short run of every fuzz target (build-fuzz/, clang)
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

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
build_tree build
generate_data build
(cd build && ctest --output-on-failure -j"$(nproc)") || die "tests failed (build/)"

if [ "$all" -eq 1 ]; then
  build_tree build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=ON -DTAVRIN_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd build-asan && ctest --output-on-failure -j"$(nproc)") || die "tests failed (build-asan/, sanitizers)"
  # Kept crash inputs first, then 15 seconds per target, under the sanitizers' own defaults.
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS scripts/fuzz.sh 15 || die "fuzzing found a crash (build-fuzz/*.log)"
fi
echo "test.sh: all tests passed"
