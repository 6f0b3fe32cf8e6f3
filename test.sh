#!/usr/bin/env bash
# Builds everything and runs every test. --all adds the sanitizer build.
set -u
cd "$(dirname "$0")"
. scripts/common.sh
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
build_tree build
generate_data build
(cd build && ctest --output-on-failure -j"$(nproc)") || die "tests failed"
