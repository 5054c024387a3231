# shellcheck shell=bash disable=SC2034  # the globals set here are read by the sourcing script
# Shell functions for the window tests: those of scripts/lib/game_window.sh (fail, the work
# folder, Xvfb, the game started in it, its window and its end), and screenshots and the pixels
# in them, the first frame, a tap and a clean stop. Sourced by the window tests, the Windows
# build's tests under Wine and the package test.

# shellcheck source=../../scripts/lib/game_window.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/game_window.sh"

# Waits up to $3 seconds for the game (process $1), started in folder $WORK/$2, to have its
# signal handlers in place. The game opens its log.txt with its first line, which it writes only
# after the window driver has set SDL up, and the driver installs its SIGHUP, SIGINT and
# SIGTERM handlers before that. (The process's caught-signal mask tells nothing under an emulator such as qemu-user,
# which catches every signal itself from the start.)
wait_started() {
  local pid=$1 dir=$2 limit=${3:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    [[ -e $WORK/$dir/log.txt ]] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Takes a screenshot of the whole screen as an 8-bit PPM into $1.
screenshot() {
  import -window root -depth 8 "$1" 2>>"$WORK/import.err" || fail "screenshot failed"
  [[ $(head -c 2 "$1") == P6 ]] || fail "$1 is not a PPM picture"
  local magic width height maxval
  read -r magic width height maxval _ < <(head -c 32 "$1" | tr '\n' ' ' | tr -c '[:alnum:] ' ' ')
  [[ $maxval == 255 ]] || fail "$1 is not an 8-bit PPM"
}

# Prints the colour "r g b" of the screen pixel (x, y) in PPM file $1 (from screenshot).
pixel() {
  local file=$1 x=$2 y=$3 magic width height maxval
  read -r magic width height maxval _ < <(head -c 32 "$file" | tr '\n' ' ' | tr -c '[:alnum:] ' ' ')
  local header=$((${#magic} + ${#width} + ${#height} + ${#maxval} + 4))
  od -An -tu1 -j $((header + (y * width + x) * 3)) -N3 "$file" | awk '{print $1, $2, $3}'
}

# The screen pixel at landscape picture pixel (X, Y), for a picture at scale $SCALE placed
# at (OX, OY) in the window (the letterbox's size, 0 by default): the middle of its block.
picture_pixel() {
  pixel "$1" $((WX + ${OX:-0} + $2 * SCALE + SCALE / 2)) $((WY + ${OY:-0} + $3 * SCALE + SCALE / 2))
}

# True when colour "r g b" $1 lies within $3 of each component of $2.
near() {
  local -a a b
  read -ra a <<<"$1"
  read -ra b <<<"$2"
  local tolerance=$3 i d
  for i in 0 1 2; do
    d=$((a[i] - b[i]))
    ((d < 0)) && d=$((-d))
    ((d <= tolerance)) || return 1
  done
  return 0
}

# The game's sky and button grey as a screenshot shows them: (100, 100, 255) and (128, 128, 128)
# after RGB565.
SKY="99 101 255"
GREY="132 130 132"
TOLERANCE=6
SHOT=0
is_sky() { near "$1" "$SKY" "$TOLERANCE"; }
is_grey() { near "$1" "$GREY" "$TOLERANCE"; }

# A new screenshot; sets SHOT_FILE.
shoot() {
  SHOT=$((SHOT + 1))
  SHOT_FILE="$WORK/shot$SHOT.ppm"
  screenshot "$SHOT_FILE"
}

# Waits until the window shows the sky in the middle of the picture (the first frame).
wait_first_frame() {
  local i
  for ((i = 0; i < 100; i++)); do
    shoot
    is_sky "$(picture_pixel "$SHOT_FILE" 160 120)" && return 0
    sleep 0.1
  done
  fail "the window never showed the game's picture"
}

# The game ended within STOP_SECONDS (10 unless set) with exit code 0 and a log that ends as a
# clean stop does.
expect_clean_stop() {
  local pid=$1 dir=$2 what=$3
  wait_exit "$pid" "${STOP_SECONDS:-10}"
  ((EXIT_CODE == 0)) || fail "$what: exit code $EXIT_CODE, expected 0"
  [[ $(tail -c 17 "$WORK/$dir/log.txt") == "Main loop stopped" ]] ||
    fail "$what: log.txt does not end in \"Main loop stopped\""
}

# Presses and releases the left button over landscape picture pixel (X, Y) of a picture at
# SCALE placed at (OX, OY) in the window, holding it for $3 seconds (0.05 unless given).
tap() {
  xdotool mousemove --window "$WID" $((${OX:-0} + $1 * SCALE + SCALE / 2)) \
    $((${OY:-0} + $2 * SCALE + SCALE / 2)) mousedown 1
  sleep "${3:-0.05}"
  xdotool mouseup 1
}

# A second start in the running game's own folder $1, waited for up to $2 seconds: it exits 0,
# writes its lines to log-second-start.txt, and leaves the running game's log.txt as it was.
expect_second_start_beside() {
  local folder=$1 limit=$2
  cp "$folder/log.txt" "$WORK/first-log.txt"
  (cd "$folder" && exec "$TANVEK" --scale "$SCALE" >"$WORK/again.out" 2>"$WORK/again.err") &
  local again=$!
  CHILD_PIDS="${CHILD_PIDS:-} $again"
  wait_exit "$again" "$limit"
  ((EXIT_CODE == 0)) || fail "second start in the same folder: exit code $EXIT_CODE"
  [[ $(cat "$folder/log-second-start.txt") == "InitInit Failed" ]] ||
    fail "second start in the same folder: log-second-start.txt is not \"InitInit Failed\""
  cmp -s "$folder/log.txt" "$WORK/first-log.txt" ||
    fail "the second start in the same folder changed the running game's log"
}
