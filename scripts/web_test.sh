#!/usr/bin/env bash
# The show in the browser, checked (CI runs it after ./test.sh --all):
#  1. the WebAssembly core over the recorder's clock gives the recorder's own
#     --summary (every checksum, colour and ascii) bit for bit
#     (tests/web/core_check.mjs, node);
#  2. the live page in headless Chromium, offline on 127.0.0.1: plays, frame
#     rate, sync with the recorder's clock, palette, Esc, download size
#     (tests/web/live_test.cjs); with --all the whole show to its end too;
#  3. the recorded page (tavrin-record --web-cast) as before (tests/web/page_test.cjs).
# Kept out of ./test.sh, since it builds with emscripten and starts a browser.
# playwright-core (npm) drives Debian's chromium; it is installed into
# build/web-test, never committed.
set -u
cd "$(dirname "$0")/.."
. scripts/common.sh

all=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    *) die "unknown option: $arg (use --all)" ;;
  esac
done

PLAYWRIGHT_VERSION=1.57.0  # runs on Debian 12's Node 18 (later ones need Node 20)

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $WEB_BUILD_PACKAGES $WEB_TEST_PACKAGES
build_tree build
generate_data build
scripts/web_build.sh || die "the web build failed"
# The build copies the page beside the recorder (for --web).
cmake --build build --target tavrin_live_page >/dev/null || die "copying the live page failed"
if [ ! -f build/web-test/node_modules/playwright-core/package.json ]; then
  npm install --prefix build/web-test --no-audit --no-fund --loglevel=error \
    "playwright-core@$PLAYWRIGHT_VERSION" || die "npm install playwright-core failed"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for mode in colour ascii; do
  arg=; [ "$mode" = ascii ] && arg=ascii
  build/tavrin-record $arg --fps 60 --summary | grep -v '^memory ' >"$out/native-$mode" ||
    die "tavrin-record --summary failed"
  node --no-experimental-fetch tests/web/core_check.mjs build-web/site $arg >"$out/web-$mode" ||
    die "the WebAssembly core did not run ($mode)"
  if ! cmp -s "$out/native-$mode" "$out/web-$mode"; then
    diff "$out/native-$mode" "$out/web-$mode" >&2
    die "the WebAssembly core differs from the recorder ($mode)"
  fi
  echo "ok   the WebAssembly core gives the recorder's summary ($mode): $(sed -n 2p "$out/web-$mode")"
done

build/tavrin-record --web "$out/live" || die "tavrin-record --web failed"
whole=; [ "$all" -eq 1 ] && whole=--whole
node tests/web/live_test.cjs "$out/live" build/web-test/node_modules $whole || die "live page test failed"

build/tavrin-record --web-cast "$out/web" >/dev/null || die "tavrin-record --web-cast failed"
node tests/web/page_test.cjs "$out/web" build/web-test/node_modules || die "web page test failed"
echo "web_test: all passed"
