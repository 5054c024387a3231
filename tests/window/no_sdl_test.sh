#!/usr/bin/env bash
# Without SDL the game still starts, and a window it cannot make is told in one line that names
# the library, then headless play works as before. SDL is hidden in a private mount namespace
# (the library file covered by an empty one), which takes root; elsewhere the test is skipped.
#   no_sdl_test.sh TANVEK
set -uo pipefail
tanvek=${1:?usage: no_sdl_test.sh TANVEK}
library=$(ldconfig -p | awk '$1 == "libSDL2-2.0.so.0" {print $NF; exit}')
[[ -n $library ]] || { echo "libSDL2-2.0.so.0 is not installed: not checked"; exit 77; }
unshare -m true 2>/dev/null || { echo "no private mount namespace here: not checked"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
cp "$(dirname "$tanvek")"/*.bmp "$work/"
echo "0 close" >"$work/close.txt"
cd "$work" || exit 1
export XDG_RUNTIME_DIR=$work/run
out=$(unshare -m bash -c "mount --bind /dev/null '$(readlink -f "$library")' &&
  DISPLAY=:0 '$tanvek' 2>&1; echo \"exit \$?\"
  '$tanvek' --headless --script close.txt 2>&1; echo \"exit \$?\"")
expected="tanvek: cannot load libSDL2-2.0.so.0 ("
fail() { echo "FAIL: $1"; echo "$out"; exit 1; }
[[ $(sed -n 1p <<<"$out") == "$expected"*"); use --headless to play without a window" ]] ||
  fail "the window's refusal does not name the library"
[[ $(sed -n 2p <<<"$out") == "exit 1" ]] || fail "the window's refusal does not exit 1"
[[ $(sed -n 3p <<<"$out") == "exit 0" ]] || fail "the headless run did not end cleanly"
grep -q "Main loop stopped" log.txt || fail "the headless run did not play"
echo "without SDL: $(sed -n 1p <<<"$out")"
