#!/bin/sh
# Runs a Windows program of the build under Wine, in the Wine prefix WINEPREFIX (which
# scripts/windows.sh makes, with its wineserver started before the tests and stopped after).
#   wine.sh PROGRAM.exe [ARGUMENT...]
# Wine's own chatter is kept out of the program's standard error, and so are the dialogs that
# offer to install Wine's .NET and HTML engines.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine.sh: WINEPREFIX is not set (scripts/windows.sh sets it)" >&2
  exit 1
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
