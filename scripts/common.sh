# Shared by run.sh and test.sh: Debian packages, configure and build.
# Sourced, not run.

BUILD_PACKAGES="g++ cmake pkg-config libgtest-dev libbenchmark-dev libopenmpt-dev libsdl2-dev libpulse-dev lib3ds-dev zlib1g-dev"
# What ./test.sh's quick tests use (the sound checks: python3, NumPy, PulseAudio;
# the ssh test: a private sshd and the client).
TEST_PACKAGES="tmux screen imagemagick tesseract-ocr assimp-utils ffmpeg python3 python3-numpy pulseaudio pulseaudio-utils asciinema openssh-server openssh-client"
# What only ./test.sh --all adds: clang for the fuzz targets, dpkg-dev, file and
# lintian for the Debian package's test, PipeWire and sox for the sound
# measurements (scripts/sound_sync.py --server pipewire).
FULL_TEST_PACKAGES="clang libclang-rt-14-dev dpkg-dev file lintian pipewire pipewire-pulse wireplumber dbus dbus-user-session sox"
# The build installs the web player (npm asciinema-player) into the build tree
# when npm is there: Debian's nodejs and npm (some 300 packages) come with
# ./test.sh --all, unless an npm is there already; no quick test needs them
# (without the player, tavrin-record --web says so).
command -v npm >/dev/null 2>&1 || FULL_TEST_PACKAGES="$FULL_TEST_PACKAGES nodejs npm"
# scripts/xterm-cost.sh (hand-run): the show and the terminal's CPU in an xterm under Xvfb.
# The web build's libopenmpt and lib3ds (scripts/web_deps.sh): built once a
# machine, outside any one tree, since the cold build takes long.
WEB_DEPS_DIR=${TAVRIN_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrin/web-deps}
MEASURE_PACKAGES="xvfb xterm"
# The web build (scripts/web_build.sh, build-web/): emscripten, and dpkg-dev
# for unpacking Debian's source packages of libopenmpt and lib3ds.
WEB_BUILD_PACKAGES="emscripten nodejs dpkg-dev"
# scripts/web_test.sh: the web page in a headless browser.
WEB_TEST_PACKAGES="chromium"

die() { echo "$0: $*" >&2; exit 1; }

# ensure_packages PKG...: installs the missing ones (as root) or prints the command and stops.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || die "apt-get update failed"
    apt-get install -y -qq "${missing[@]}" || die "apt-get install failed: ${missing[*]}"
  else
    echo "Missing Debian packages. Please run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# build_tree DIR [cmake args...]: configures DIR once, then builds what changed.
build_tree() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@" || die "cmake configure failed ($dir)"
  fi
  cmake --build "$dir" -j"$(nproc)" || die "build failed ($dir)"
}

# generate_data BUILD_DIR: writes data/ when it is missing or older than the
# asset generator: a copy of what the build generated for installing
# (BUILD_DIR/share/tavrin/data) when that is newer than the generator, else
# the generator's own run.
generate_data() {
  local gen="$1/tavrin-assets" built="$1/share/tavrin/data"
  [ -x "$gen" ] || return 0
  if [ ! -f data/.stamp ] || [ "$gen" -nt data/.stamp ]; then
    echo "Generating data/ ..."
    if [ -f "$built.stamp" ] && [ "$built.stamp" -nt "$gen" ]; then
      mkdir -p data && cp -pR "$built"/. data/ || die "copying $built to data/ failed"
    else
      "$gen" data || die "asset generation failed"
    fi
    touch data/.stamp
  fi
}
