#!/usr/bin/env bash
# Builds Tanvek for Windows on x86-64 with Debian's mingw-w64 cross compiler, in build-mingw/,
# and runs the whole test suite under Wine, in a Wine prefix of the build folder whose
# services (wineserver and the programs it starts) run only for the tests: started before,
# stopped after, whatever the outcome. Also checks that a long scripted headless run gives the
# same pictures and log as the native build (build/tanvek, built when missing), and plays the
# game in real windows under Xvfb (tests/windows).
#   scripts/windows.sh [--build-only]
# --build-only: build the game and its libretro core alone, no tests (for scripts/dist.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# shellcheck source=lib/xvfb.sh
source scripts/lib/xvfb.sh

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
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_BENCH=OFF -DTANVEK_FUZZ=OFF -DTANVEK_WERROR=ON)
if ((build_only)); then
  cmake -S . -B "$build" "${toolchain[@]}"
  cmake --build "$build" -j"$(nproc)" --target tanvek tanvek_libretro
  exit 0
fi

# The native game, which the long headless run is compared with, and the X helper that the
# window tests drive the game's window with.
if [[ ! -x build/tanvek || ! -x build/tests/window/x11_helper ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=ON -DTANVEK_WERROR=ON \
    >/dev/null
  cmake --build build -j"$(nproc)" --target tanvek x11_helper
fi

# Wine's services for the tests: a prefix of our own, made once, and one wineserver kept
# running until the end, then stopped with everything it started.
# Wine's home is a folder beside the prefix (as in tests/windows/wine.sh), so that nothing of
# it lands in the player's home, and it makes no menu entries (winemenubuilder).
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$WINEPREFIX-home XDG_CONFIG_HOME=$WINEPREFIX-home/.config
export XDG_CACHE_HOME=$WINEPREFIX-home/.cache XDG_DATA_HOME=$WINEPREFIX-home/.local/share
mkdir -p "$HOME"
stop_wine() { wineserver -k 2>/dev/null || true; }
# A server left by an earlier run that was cut short goes first.
stop_wine
mkdir -p "$WINEPREFIX"
trap stop_wine EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "windows.sh: making the Wine prefix $WINEPREFIX"
  DISPLAY="" wineboot -i </dev/null >/dev/null 2>&1
  stop_wine
fi

cmake -S . -B "$build" "${toolchain[@]}" -DTANVEK_TESTS=ON \
  -DTANVEK_REFERENCE_EXE="$ROOT/build/tanvek" \
  -DTANVEK_X11_HELPER="$ROOT/build/tests/window/x11_helper"
cmake --build "$build" -j"$(nproc)"

# Wine's desktop (explorer.exe /desktop) starts with Wine's services and lives as long as the
# server, on the X display it was started with: it gets a virtual display of its own for the
# whole run, started first. Started without one, it has no display to stand on and the first
# window a test opens cannot be created ("Couldn't create window"). The window tests then open
# their windows on displays of their own.
xvfb_start "$build" || exit 1
trap 'stop_wine; xvfb_stop' EXIT
# One server for every program until the end (-p: it does not leave when its last program
# ends). Its services start with its first program: here, a console program, away from the
# output of any test, which would otherwise stay open in them and keep whoever reads it
# (ctest, GoogleTest's case listing) waiting.
stop_wine  # whatever the build started under Wine
wineserver -p
wine reg query 'HKCU\Environment' </dev/null >/dev/null 2>&1 || true
# The results also as JUnit XML in the build folder, whose counts scripts/test.sh reports.
rm -f "$build/ctest-results.xml"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$(nproc)" \
  --output-junit "$build/ctest-results.xml")
