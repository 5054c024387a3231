#!/bin/sh
# Runs a Windows program of the build under Wine, in the build folder's own Wine prefix:
#   wine.sh PREFIX PROGRAM.exe [ARGUMENT...]
# (the toolchain file makes this the build's emulator, with PREFIX = <build>/wine).
# scripts/windows.sh makes the prefix and keeps one wineserver running for the whole test run,
# stopping it after; run by hand, the first call makes the prefix, and Wine starts a server
# that ends by itself a few seconds after its last program. Wine's own chatter is kept out of
# the program's standard error, and so are the dialogs that offer to install Wine's .NET and
# HTML engines.
set -eu
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No menu entries or file associations for the desktop either (winemenubuilder).
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
# Whatever Wine keeps in a home goes to one beside the prefix, not to the player's.
export HOME="$WINEPREFIX-home"
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One maker at a time: tests start in parallel.
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || DISPLAY= wineboot -i' \
    >/dev/null 2>&1
fi
exec wine "$@"
