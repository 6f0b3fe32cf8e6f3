#!/usr/bin/env bash
# Builds everything, generates data/ and runs the show. Arguments go to the show
# (for example: ./run.sh ascii).
set -u
cd "$(dirname "$0")"
. scripts/common.sh
ensure_packages $BUILD_PACKAGES
build_tree build
generate_data build
exec ./build/tavrin "$@"
