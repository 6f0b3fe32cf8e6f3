#!/usr/bin/env bash
# Builds the show for the browser: build-web/site/ holds the page, served as
# it is by any static web server (scripts/web_serve.sh serves it locally).
# Needs the native build's asset generator for the data (builds build/ when it
# is missing) and libopenmpt and lib3ds for the web (scripts/web_deps.sh,
# kept in a cache outside the tree after the first run, $WEB_DEPS_DIR).
set -u
cd "$(dirname "$0")/.."
. scripts/common.sh

ensure_packages $BUILD_PACKAGES $WEB_BUILD_PACKAGES
[ -x build/tavrin-assets ] || build_tree build
generate_data build
scripts/web_deps.sh || die "the web libraries did not build"
# emscripten's own tools run under the first node on PATH and look for their
# modules (acorn) in Debian's folder.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WEB_DEPS="$WEB_DEPS_DIR/prefix" >/dev/null ||
  die "cmake configure failed (build-web)"
cmake --build build-web -j"$(nproc)" || die "build failed (build-web)"
echo "web_build: the page is in build-web/site"
