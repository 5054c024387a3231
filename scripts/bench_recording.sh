#!/usr/bin/env bash
# The size of a recording of real play: the game in a real window under a private X server,
# played for a while with the stylus pressed and lifted every few tenths of a second (a press
# on "New Game" starts a game from the menu and climbs during one), recorded with --record.
# Prints the recording's size, per minute and for ten minutes.
#   scripts/bench_recording.sh [--seconds S] [TANVEK]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD
seconds=60
TANVEK=$ROOT/build/tanvek
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    -*) echo "bench_recording.sh: unknown option $1" >&2; exit 2 ;;
    *) TANVEK=$1; shift ;;
  esac
done
TANVEK=$(realpath "$TANVEK")

# shellcheck source=lib/game_window.sh
source "$ROOT/scripts/lib/game_window.sh"
make_work
start_xvfb 1280x1024x24
SCALE=2
start_game play --scale "$SCALE" --record "$WORK/run.rec"
wait_window
sleep 1
# "New Game" in the landscape picture: native (155, 165) is column 165, row 239 - 155.
x=$((165 * SCALE + 1))
y=$(((239 - 155) * SCALE + 1))
end=$((SECONDS + seconds))
RANDOM=7
while ((SECONDS < end)); do
  xdotool mousemove --window "$WID" "$x" "$y" mousedown 1
  sleep "0.$((2 + RANDOM % 5))"
  xdotool mouseup 1
  sleep "0.$((2 + RANDOM % 6))"
done
kill -TERM "$GAME_PID"
wait_exit "$GAME_PID" 10
# KEEP_RECORDING=FILE keeps a copy of the recording.
[[ -n ${KEEP_RECORDING:-} ]] && cp "$WORK/run.rec" "$KEEP_RECORDING"
bytes=$(wc -c <"$WORK/run.rec")
presses=$(grep -c '^down ' "$WORK/run.rec")
echo "recording of ${seconds} s of play, $presses presses: $bytes bytes," \
  "$((bytes * 60 / seconds)) bytes a minute, $((bytes * 600 / seconds / 1024)) KB for ten minutes"
