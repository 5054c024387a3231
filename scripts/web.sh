#!/usr/bin/env bash
# The browser build: Tanvek as WebAssembly with its page, in build-web/, with Debian's
# Emscripten. build-web/site/ is the page, a folder of static files for any web server.
#   scripts/web.sh [--port N]   build, then serve the page on 127.0.0.1 (port 8000 unless N;
#                               0 takes any free one) and print its address
#   scripts/web.sh --build      build only
#   scripts/web.sh --test       build, then run the browser build's tests: the golden runs
#                               replayed by the same module under node, and the page in
#                               Chromium (playwright-core, from tests/web/package-lock.json)
#   scripts/web.sh --bench [S]  build, then print the page's CPU in Chromium in its menu and
#                               played, beside a 60 Hz canvas page and a static page (S seconds
#                               each, 20 unless given; bench/page_cpu.js)
# libpng and zlib, which Debian does not package for Emscripten, are built from Debian's source
# packages into build-web/deps/ the first time, and reused after. The page's build takes nothing
# of SDL: the page is its window, and pictures are decoded by the platform's own decoder.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# shellcheck source=lib/debian_source.sh
source scripts/lib/debian_source.sh

mode=serve
port=8000
seconds=20
while (($#)); do
  case $1 in
    --build) mode=build; shift ;;
    --test) mode=test; shift ;;
    --bench) mode=bench; shift; [[ ${1:-} =~ ^[0-9]+$ ]] && { seconds=$1; shift; } ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    *) echo "usage: web.sh [--build | --test | --bench [S] | --port N]" >&2; exit 2 ;;
  esac
done

scripts/deps.sh web

# emcc runs node programs that need Debian's node modules.
export NODE_PATH=/usr/share/nodejs
jobs=${TANVEK_JOBS:-$(nproc)}  # TANVEK_JOBS: fewer on a shared machine
build=$ROOT/build-web
deps=$build/deps
prefix=$deps/install
mkdir -p "$deps/src" "$deps/build" "$prefix"

# Unpacks Debian's source package PACKAGE into build-web/deps/src/PACKAGE (once) and prints
# that folder.
source_of() {
  local package=$1 folder=$deps/src/$1
  if [[ ! -f $folder/debian/changelog ]]; then
    debian_source "$deps/apt" "$package" "$folder" >&2 || exit 1
  fi
  echo "$folder"
}

if [[ ! -f $prefix/lib/libz.a ]]; then
  echo "web.sh: building zlib for Emscripten"
  src=$(source_of zlib)
  rm -rf "$deps/build/zlib" && cp -a "$src" "$deps/build/zlib"
  (cd "$deps/build/zlib" && emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -j"$jobs" libz.a && emmake make install) >"$deps/build/zlib.log" 2>&1 ||
    { cat "$deps/build/zlib.log" >&2; exit 1; }
fi
if [[ ! -f $prefix/lib/libpng16.a ]]; then
  echo "web.sh: building libpng for Emscripten"
  src=$(source_of libpng1.6)
  (emcmake cmake -S "$src" -B "$deps/build/libpng" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DPNG_SHARED=OFF \
    -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
    cmake --build "$deps/build/libpng" -j"$jobs" && cmake --install "$deps/build/libpng") \
    >"$deps/build/libpng.log" 2>&1 || { cat "$deps/build/libpng.log" >&2; exit 1; }
fi

# What went into the page's game: each source package's version, whether built now or before.
for package in zlib libpng1.6; do
  folder=$deps/src/$package
  [[ -f $folder/debian/changelog ]] || continue
  line="web.sh: $package $(debian_source_version "$folder")"
  newest=$(cat "$folder.newest" 2>/dev/null || true)
  [[ -z $newest || $newest == "$(debian_source_version "$folder")" ]] ||
    line+=" (not the newest, $newest, which could not be fetched)"
  echo "$line" | tee -a "$deps/versions.new"
done
mv -f "$deps/versions.new" "$deps/versions.txt" 2>/dev/null || true

# For size (-Os): the page's weight counts more than speed the game does not need (docs/page.md).
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/emscripten.cmake" \
  -DTANVEK_WEB_DEPS="$prefix" -DCMAKE_BUILD_TYPE=MinSizeRel -DTANVEK_TESTS=OFF -DTANVEK_BENCH=OFF \
  -DTANVEK_FUZZ=OFF -DTANVEK_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

case $mode in
  build)
    echo "web.sh: the page is in build-web/site/"
    ;;
  test | bench)
    # The tests leave the player's home alone: Chromium's profile, dconf's files and npm's logs
    # go to a scratch home, removed at the end. npm keeps its downloads in the build folder (or
    # where npm_config_cache says), so a second run fetches nothing, and the player's own npm
    # settings (a mirror, a proxy) still hold.
    test_home=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-web-home.XXXXXX")
    trap 'rm -rf "$test_home"' EXIT
    export npm_config_cache=${npm_config_cache:-$build/npm-cache}
    export npm_config_update_notifier=false
    if [[ -z ${npm_config_userconfig:-} && -f $HOME/.npmrc ]]; then
      export npm_config_userconfig=$HOME/.npmrc
    fi
    export HOME=$test_home XDG_CONFIG_HOME=$test_home/.config XDG_CACHE_HOME=$test_home/.cache \
      XDG_DATA_HOME=$test_home/.local/share XDG_STATE_HOME=$test_home/.local/state
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    if [[ $mode == bench ]]; then
      node bench/page_cpu.js "$build/site" "$seconds"
      exit
    fi
    # The results also as JUnit XML and TAP in the build folder, whose counts scripts/test.sh
    # reports. The page's test runs on its own, so that the figures it prints are seen.
    rm -f "$build/ctest-results.xml" "$build/page-test.tap"
    code=0
    (cd "$build" && ctest --test-dir web --output-on-failure --no-tests=error -j"$jobs" \
      -E '^web\.page$' --output-junit "$build/ctest-results.xml") || code=1
    TANVEK_SITE=$build/site TANVEK_NODE_RUNNER=$build/tanvek-node.js \
      node --test --test-reporter=spec --test-reporter-destination=stdout \
      --test-reporter=tap --test-reporter-destination="$build/page-test.tap" \
      tests/web/page.test.js || code=1
    exit "$code"
    ;;
  serve)
    exec node web/serve.js "$build/site" "$port"
    ;;
esac
