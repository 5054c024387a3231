#!/usr/bin/env bash
# Builds Tanvek for Windows on x86-64 with Debian's mingw-w64 cross compiler, in build-mingw/,
# and runs the whole test suite under Wine, in a Wine prefix of the build folder whose
# services (wineserver and the programs it starts) run only for the tests: started before,
# stopped after, whatever the outcome. Also checks that a long scripted headless run gives the
# same pictures and log as the native build (build/tanvek, built when missing), and plays the
# game in real windows under Xvfb (tests/windows).
#   scripts/windows.sh [--build-only]
# --build-only: build the game alone, no tests (for scripts/dist.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

build_only=0
case ${1:-} in
  "") ;;
  --build-only) build_only=1 ;;
  *) echo "usage: windows.sh [--build-only]" >&2; exit 2 ;;
esac

scripts/deps.sh mingw

build=$ROOT/build-mingw
scripts/mingw-deps.sh "$build"

toolchain=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/x86_64-w64-mingw32.cmake"
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_BENCH=OFF -DTANVEK_FUZZ=OFF)
if ((build_only)); then
  cmake -S . -B "$build" "${toolchain[@]}"
  cmake --build "$build" -j"$(nproc)" --target tanvek
  exit 0
fi

# The native game, which the long headless run is compared with, and the X helper that the
# window tests drive the game's window with.
if [[ ! -x build/tanvek || ! -x build/tests/window/x11_helper ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=ON >/dev/null
  cmake --build build -j"$(nproc)" --target tanvek x11_helper
fi

# Wine's services for the build and the tests: a prefix of our own, made once, and one
# wineserver kept running until the end, then stopped with everything it started.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() { wineserver -k 2>/dev/null || true; }
# A server left by an earlier run that was cut short goes first; ours then serves every
# program until the end (-p: it does not leave when its last program ends).
stop_wine
mkdir -p "$WINEPREFIX"
trap stop_wine EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "windows.sh: making the Wine prefix $WINEPREFIX"
  DISPLAY="" wineboot -i </dev/null >/dev/null 2>&1
  stop_wine
fi
wineserver -p
# Wine's services start with the first program and live as long as the server: started here,
# by a console program (no desktop window, which would stay without a display), away from the
# output of any test, which would otherwise stay open in them and keep whoever reads it
# (ctest, GoogleTest's case listing) waiting.
wine reg query 'HKCU\Environment' </dev/null >/dev/null 2>&1 || true

cmake -S . -B "$build" "${toolchain[@]}" -DTANVEK_TESTS=ON \
  -DTANVEK_REFERENCE_EXE="$ROOT/build/tanvek" \
  -DTANVEK_X11_HELPER="$ROOT/build/tests/window/x11_helper"
cmake --build "$build" -j"$(nproc)"
# Wine's desktop, made by the first program that needs one, lives as long as the server: it
# gets a virtual display of its own for the run, so that it works for the windows that the
# window tests then open on theirs.
mkfifo "$build/displayfd.fifo" 2>/dev/null || true
Xvfb -displayfd 3 -nolisten tcp 3>"$build/displayfd.fifo" 2>"$build/xvfb.err" &
xvfb=$!
trap 'stop_wine; kill $xvfb 2>/dev/null || true' EXIT
read -r -t 20 number <"$build/displayfd.fifo" || { echo "windows.sh: Xvfb did not start" >&2; exit 1; }
rm -f "$build/displayfd.fifo"
(cd "$build" && DISPLAY=":$number" ctest --output-on-failure --no-tests=error -j"$(nproc)")
