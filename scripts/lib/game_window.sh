# shellcheck shell=bash disable=SC2034  # the globals set here are read by the sourcing script
# Shell functions for scripts that play the game in a window: a work folder removed at exit,
# a private X server, the game started in a folder of its own, its window and its end. Sourced
# by the window tests (through tests/window/window_lib.sh) and the window benchmarks.

# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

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
  xvfb_stop
  if [[ -n ${KEEP_WORK:-} ]]; then
    echo "work folder kept: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}

# Starts the private X server (scripts/lib/xvfb.sh) in the work folder, as large as $1
# (1280x1024x24 unless given), and points SDL at it.
start_xvfb() {
  xvfb_start "$WORK" "${1:-1280x1024x24}" || fail "no X server"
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

