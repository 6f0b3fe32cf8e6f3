#!/usr/bin/env bash
# The web page export in headless Chromium (tests/web/page_test.cjs): the page
# that tavrin-record --web writes, served from 127.0.0.1, clicked, looked at and
# listened to. Kept out of ./test.sh, since it starts a browser; CI runs it
# after ./test.sh --all. playwright-core (npm) drives Debian's chromium; it is
# installed into build/web-test, never committed.
set -u
cd "$(dirname "$0")/.."
. scripts/common.sh

PLAYWRIGHT_VERSION=1.57.0  # runs on Debian 12's Node 18 (later ones need Node 20)

ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $WEB_TEST_PACKAGES
build_tree build
generate_data build
if [ ! -f build/web-test/node_modules/playwright-core/package.json ]; then
  npm install --prefix build/web-test --no-audit --no-fund --loglevel=error \
    "playwright-core@$PLAYWRIGHT_VERSION" || die "npm install playwright-core failed"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/tavrin-record --web-cast "$out/web" >/dev/null || die "tavrin-record --web-cast failed"
node tests/web/page_test.cjs "$out/web" build/web-test/node_modules || die "web page test failed"
