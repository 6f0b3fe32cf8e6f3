#!/usr/bin/env bash
# Builds the two libraries the WebAssembly show needs (libopenmpt, lib3ds) with
# emscripten from Debian's own source packages, into a prefix the web build
# links against:  scripts/web_deps.sh [PREFIX]  (default $WEB_DEPS_DIR/prefix,
# a cache outside the tree: ~/.cache/tavrin/web-deps, or TAVRIN_WEB_DEPS_CACHE,
# so every clone on the machine shares one build of them).
# The sources come through `apt-get source` with a deb-src list kept in
# $WEB_DEPS_DIR/apt (the system's apt set-up is not touched); the upstream
# tarballs are checked against the SHA-256 sums of their .dsc. Nothing is
# rebuilt while PREFIX/.stamp holds this script's own SHA-256 (its content,
# not its date: a fresh clone is newer than any stamp). Cold: most of the
# time is libopenmpt (see docs/web.md for the measured time).
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh

deps=$WEB_DEPS_DIR
prefix=${1:-$deps/prefix}
stamp=$prefix/.stamp
recipe=$(sha256sum scripts/web_deps.sh | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  exit 0
fi
ensure_packages $WEB_BUILD_PACKAGES

apt_dir=$deps/apt
src_dir=$deps/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir" "$prefix"
echo 'deb-src http://deb.debian.org/debian bookworm main' > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)

# fetch PACKAGE VERSION: the upstream tarball of Debian's source package, checked.
fetch() {
  local package=$1 version=$2 orig
  orig=$src_dir/${package}_${version%-*}.orig.tar.gz
  if [ ! -f "$orig" ]; then
    [ -f "$apt_dir/lists/.updated" ] || { apt-get "${apt_opts[@]}" update && touch "$apt_dir/lists/.updated"; } ||
      die "apt-get update (deb-src) failed"
    # The Debian patch archive is not needed (and was once missing from the
    # mirror): only the .dsc and the upstream tarball must arrive.
    (cd "$src_dir" && apt-get "${apt_opts[@]}" source --download-only "$package=$version" 2>/dev/null) || true
    [ -f "$orig" ] || die "could not fetch the source of $package $version"
  fi
  local want
  want=$(awk -v f="$(basename "$orig")" '/^Checksums-Sha256:/{s=1; next} /^[A-Z]/{s=0} s && $3 == f {print $1}' \
         "$src_dir/${package}_${version}.dsc")
  echo "$want  $orig" | sha256sum -c --quiet - || die "$orig: checksum differs from its .dsc"
}

fetch libopenmpt 0.6.9-1
fetch lib3ds 1.3.0-10

jobs=$(nproc)
work=$deps/work
rm -rf "$work"
mkdir -p "$work"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emscripten's own tools under the first node on PATH

# lib3ds: plain C, its own configure.
tar -xzf "$src_dir/lib3ds_1.3.0.orig.tar.gz" -C "$work"
(cd "$work/lib3ds-1.3.0" &&
  emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
    --build=x86_64-pc-linux-gnu --host=i686-pc-linux-gnu CFLAGS=-O2 >configure.log 2>&1 &&
  emmake make -j"$jobs" -C lib3ds >make.log 2>&1 &&
  emmake make -C lib3ds install >install.log 2>&1) ||
  die "lib3ds: the emscripten build failed (see $work/lib3ds-1.3.0/*.log)"

# libopenmpt: the library alone, no players, no examples, no optional codecs
# (the show's module needs none of them). -O1 and no -g keep the cold build
# short; the worklet's 128 frames a call need little of it.
tar -xzf "$src_dir/libopenmpt_0.6.9.orig.tar.gz" -C "$work"
(cd "$work/libopenmpt-0.6.9+release.autotools" &&
  emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
    --build=x86_64-pc-linux-gnu --host=i686-pc-linux-gnu PKG_CONFIG=false CFLAGS=-O1 CXXFLAGS=-O1 \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
    --without-sndfile --without-flac >configure.log 2>&1 &&
  emmake make -j"$jobs" >make.log 2>&1 &&
  emmake make install >install.log 2>&1) ||
  die "libopenmpt: the emscripten build failed (see $work/libopenmpt-0.6.9+release.autotools/*.log)"

rm -rf "$work"
echo "$recipe" > "$stamp"
echo "web_deps: libopenmpt and lib3ds for the web in $prefix"
