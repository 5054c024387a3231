# shellcheck shell=bash disable=SC2034  # the globals set here are read by the sourcing script
# Shell functions for the window tests: a private X server, the game started in a private
# folder, screenshots and the pixels in them, the first frame, a tap and a clean stop. Sourced
# by the window tests, the Windows build's tests under Wine, the package test and bench_window.sh.

# Fails the test with a message.
fail() {
  echo "FAIL: $*" >&2
  if [[ -n ${WORK:-} && -d $WORK ]]; then
    for f in "$WORK"/*/log.txt "$WORK"/*.err; do
      [[ -f $f ]] && echo "--- $f:" >&2 && cat "$f" >&2 && echo >&2
    done
  fi
  exit 1
}

# A fresh work folder that is removed at exit, with a private XDG_RUNTIME_DIR (the game's
# single-instance endpoint lives there) and a scratch home: what the programs a test starts
# keep there (openbox's log, Wine's menu entries, dconf's and fontconfig's files) stays out of
# the player's home.
make_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-window.XXXXXX")
  mkdir -m 700 "$WORK/runtime" "$WORK/home"
  export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
  XVFB_PID=""
  trap cleanup EXIT
}

cleanup() {
  local pid
  for pid in ${CHILD_PIDS:-}; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  if [[ -n ${XVFB_PID:-} ]]; then
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [[ -n ${KEEP_WORK:-} ]]; then
    echo "work folder kept: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}

# Starts Xvfb on a display number it picks itself (-displayfd: no guessing, no races with
# tests running beside this one) and exports DISPLAY.
start_xvfb() {
  local geometry=${1:-1280x1024x24}
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/deps.sh installs it)"
  local fifo="$WORK/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$geometry" 3>"$fifo" 2>"$WORK/xvfb.err" &
  XVFB_PID=$!
  local number=""
  if ! read -r -t 20 number <"$fifo"; then
    fail "Xvfb did not start"
  fi
  [[ $number =~ ^[0-9]+$ ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
}

# Starts the game in folder $WORK/$1 (its log.txt lands there) with the remaining arguments;
# sets GAME_PID.
start_game() {
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  (cd "$WORK/$name" && exec "$TANVEK" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err") &
  GAME_PID=$!
  CHILD_PIDS="${CHILD_PIDS:-} $GAME_PID"
}

# Waits for the window titled Tanvek to be mapped; sets WID and the window's origin WX, WY
# and size WW, WH.
wait_window() {
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tanvek$' 2>/dev/null | head -n 1) ||
    true
  [[ -n $WID ]] || fail "no window titled Tanvek appeared"
  # xwininfo gives the position on the screen also for a window inside a window manager's
  # frame (xdotool's geometry can be the frame's).
  local info
  info=$(xwininfo -id "$WID") || fail "cannot read the window's geometry"
  WX=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  WY=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WW=$(sed -n 's/^ *Width: *//p' <<<"$info")
  WH=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Waits up to $2 seconds for process $1 to end; sets EXIT_CODE (124 when it did not end).
wait_exit() {
  local pid=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.05
  done
  EXIT_CODE=124
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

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
