#!/usr/bin/env bash
# The game in a real window under a private X server, checked as a player would see it.
#   window_test.sh TANVEK X11_HELPER MODE
# MODE: play (picture, letterbox, stylus, system keys, a key quits), focus (the game pauses
# while another window has the focus), close (the close button quits), signals (SIGHUP, SIGINT
# and SIGTERM quit in the menu and in flight, SIGQUIT dumps core), second (a second start
# raises the first and leaves its log alone; a headless run plays beside it), nodisplay (no display server), dummy (SDL's window-less video driver),
# record (a recorded game in the window replays to the same frames and log headless),
# record-events (focus lost and back, Alt+Enter twice and a SIGTERM while recording replay the
# same way, headless and in the window at the recorded pace), pad (SDL's virtual pads, plugged
# in, pressed and unplugged inside the game, play two games and quit, and the recording replays
# to the same frames and log headless), nox (without X, by SDL's dummy driver, a replay in the
# window plays to the frames and log of a headless one), fullscreen and fullscreen-wm
# (full screen covers the screen, shows the picture whole and centred and takes clicks, on a
# bare X server and under openbox), identity (the window's class is the desktop entry's and its
# icon the entry's helicopter).
set -uo pipefail

TANVEK=$1
HELPER=$2
MODE=$3
# shellcheck source=window_lib.sh
source "$(dirname "$0")/window_lib.sh"

SCALE=2
# The four points inside the two grey buttons, clear of their text.
BUTTON_POINTS=("114 73" "215 96" "114 143" "215 166")

buttons_shown() {
  local point
  for point in "${BUTTON_POINTS[@]}"; do
    is_grey "$(picture_pixel "$SHOT_FILE" $point)" || return 1
  done
}

buttons_gone() {
  local point
  for point in "${BUTTON_POINTS[@]}"; do
    is_grey "$(picture_pixel "$SHOT_FILE" $point)" && return 1
  done
  return 0
}

# Non-sky pixels where the helicopter flies, at the left edge around the start height.
helicopter_pixels() {
  local count=0 x y
  for x in 2 6 10 14 18; do
    for y in 100 105 110 115 120 125 130 135; do
      is_sky "$(picture_pixel "$SHOT_FILE" $x $y)" || count=$((count + 1))
    done
  done
  echo "$count"
}

play() {
  start_xvfb
  start_game first --scale "$SCALE" --screenshot "$WORK/last.png"
  wait_window
  [[ $WW == $((320 * SCALE)) && $WH == $((240 * SCALE)) ]] ||
    fail "window is ${WW}x$WH, expected $((320 * SCALE))x$((240 * SCALE))"
  wait_first_frame

  # The start-up menu: sky, two grey buttons in the middle, straight rock along the top and
  # the bottom edge, no helicopter.
  local point x
  for point in "160 120" "50 120" "280 120" "160 50" "160 190" "8 120"; do
    is_sky "$(picture_pixel "$SHOT_FILE" $point)" || fail "no sky at $point"
  done
  buttons_shown || fail "the grey buttons are not where the menu puts them"
  for x in 10 80 160 240 310; do
    is_sky "$(picture_pixel "$SHOT_FILE" $x 36)" && fail "no ceiling rock at ($x, 36)"
    is_sky "$(picture_pixel "$SHOT_FILE" $x 43)" || fail "the ceiling is not straight at $x"
    is_sky "$(picture_pixel "$SHOT_FILE" $x 196)" || fail "the floor is not straight at $x"
    is_sky "$(picture_pixel "$SHOT_FILE" $x 203)" && fail "no floor rock at ($x, 203)"
  done
  [[ $(helicopter_pixels) == 0 ]] || fail "something is drawn where no helicopter should be"
  local menu=$SHOT_FILE

  # A larger window letterboxes the picture at the largest whole scale that fits: 700 x 500
  # holds it twice, 30 pixels in from the sides and 10 from the top and bottom.
  xdotool windowsize --sync "$WID" 700 500
  wait_window
  OX=30 OY=10
  local i boxed=0
  for ((i = 0; i < 50; i++)); do
    shoot
    if [[ $(pixel "$SHOT_FILE" $((WX + 5)) $((WY + 250))) == "0 0 0" &&
      $(pixel "$SHOT_FILE" $((WX + 350)) $((WY + 5))) == "0 0 0" ]] &&
      is_sky "$(picture_pixel "$SHOT_FILE" 160 120)" && buttons_shown; then
      boxed=1
      break
    fi
    sleep 0.1
  done
  ((boxed)) || fail "the resized window does not show the picture letterboxed"

  # Landscape row 69 shows native x 170, the "New Game" box's edge, which does not count.
  tap 165 69
  sleep 0.3
  shoot
  buttons_shown || fail "a tap on the button's edge started a game"

  # Row 70 is native x 169, inside: the game starts, the buttons go, the helicopter flies.
  start_flight
  cmp -s "$menu" "$SHOT_FILE" && fail "the picture did not change"

  # System keys never reach the game: Alt+Enter (window / full screen) and F10 do not quit.
  xdotool key alt+Return F10
  sleep 0.3
  kill -0 "$GAME_PID" 2>/dev/null || fail "a system key ended the game"

  # Any other key quits.
  xdotool key space
  expect_clean_stop "$GAME_PID" first "a key press"

  # The screenshot option keeps the last frame in landscape, at the picture's own size.
  [[ $(identify -format '%m %w %h' "$WORK/last.png" 2>/dev/null) == "PNG 320 240" ]] ||
    fail "--screenshot did not write a 320 x 240 PNG"
}

# Starts the covering helper over (x, y, w, h); sets COVER_WINDOW.
start_cover() {
  coproc COVER { exec "$HELPER" cover "$@"; }
  CHILD_PIDS="${CHILD_PIDS:-} $COVER_PID"
  local ready=""
  read -r -t 10 ready COVER_WINDOW <&"${COVER[0]}" || true
  [[ $ready == ready ]] || fail "the covering window did not appear"
}

# The window shows exactly frame $2 (a PNG written by --screenshot): screenshot $1 cut to the
# picture is, pixel for pixel, the frame scaled up by whole blocks.
expect_screen_is_frame() {
  local width=$((320 * SCALE)) height=$((240 * SCALE))
  convert "$1" -crop "${width}x$height+$((WX + ${OX:-0}))+$((WY + ${OY:-0}))" +repage \
    "$WORK/onscreen.png" || fail "cannot cut the picture out of $1"
  convert "$2" -sample "${width}x$height!" "$WORK/expected.png" || fail "cannot scale $2"
  local differing
  differing=$(compare -metric AE "$WORK/onscreen.png" "$WORK/expected.png" null: 2>&1)
  [[ $differing == 0 ]] || fail "the window does not show the last frame: $differing pixels differ"
}

# The game steps and draws only while its window has the focus, but takes input all the same:
# a tap on "New Game" while another window has the focus leaves the menu on the screen, and the
# flight begins when the focus comes back. (A flight started in the foreground may end before
# the focus can be moved away on a loaded machine; this order needs no race.)
focus() {
  start_xvfb
  start_game first --scale "$SCALE" --screenshot "$WORK/paused.png"
  wait_window
  wait_first_frame
  start_cover 0 0 100 100 # another program's window, clear of the game's
  xdotool windowfocus --sync "$COVER_WINDOW"
  shoot
  local menu=$SHOT_FILE
  buttons_shown || fail "no menu"
  tap 165 84 0.1
  sleep 0.5
  shoot
  cmp -s "$menu" "$SHOT_FILE" || fail "the game went on while another window had the focus"

  xdotool windowfocus --sync "$WID"
  SHOT_FILE=$menu
  start_flight held

  # Paused again, the window holds the frame it stopped at, drawn from partial updates while
  # the flight went on: the frame the game hands --screenshot at its end. The picture has held
  # still once two screenshots in a row are the same.
  xdotool windowfocus --sync "$COVER_WINDOW"
  local i previous=""
  for ((i = 0; i < 50; i++)); do
    shoot
    [[ -n $previous ]] && cmp -s "$previous" "$SHOT_FILE" && break
    previous=$SHOT_FILE
    sleep 0.2
  done
  kill -TERM "$GAME_PID"
  expect_clean_stop "$GAME_PID" first "SIGTERM"
  expect_screen_is_frame "$SHOT_FILE" "$WORK/paused.png"
}

close_button() {
  start_xvfb
  start_game first --scale "$SCALE"
  wait_window
  wait_first_frame
  "$HELPER" close "$WID" || fail "could not ask the window to close"
  expect_clean_stop "$GAME_PID" first "the close button"
}

# The screenshot file $1 (PNG, 320 x 240) as a PPM in SHOT_FILE, read as a screen at (0, 0).
shot_from_png() {
  [[ $(identify -format '%m %w %h' "$1" 2>/dev/null) == "PNG 320 240" ]] ||
    fail "$1 is not the 320 x 240 PNG --screenshot writes"
  SHOT_FILE="$WORK/png$SHOT.ppm"
  convert "$1" -depth 8 "ppm:$SHOT_FILE" || fail "cannot read $1"
}

# Taps "New Game" in the menu and returns once the screen shows that a flight began: the
# helicopter in flight, or the menu back over another scene (left with no input, the helicopter
# reaches the floor within half a second of the game's time, which a screenshot on a loaded
# machine can miss). $1: "held" when the tap was made already, while the window had no focus,
# and SHOT_FILE shows the menu from before it.
start_flight() {
  if [[ ${1:-} != held ]]; then
    shoot
    buttons_shown || fail "no menu to start a flight from"
  fi
  local before=$SHOT_FILE i
  [[ ${1:-} == held ]] || tap 165 70
  for ((i = 0; i < 200; i++)); do
    shoot
    buttons_gone && (($(helicopter_pixels) > 0)) && return 0
    buttons_shown && ! cmp -s "$before" "$SHOT_FILE" && return 0
    sleep 0.1
  done
  fail "a tap on \"New Game\" did not start a flight"
}

# The single-instance sockets in the private runtime folder.
sockets() { find "$XDG_RUNTIME_DIR" -name '*.sock' | wc -l; }

# A flight that lasts: the golden long flight, an autopilot's game of some ten minutes whose
# "New Game" comes 0.3 s after the start. Replayed in the window it is in flight from then on,
# however slowly the machine runs it, until a signal or the close button ends the replay.
LONG_FLIGHT=$(cd "$(dirname "$0")/../golden/long-flight" && pwd)/run.rec

# Starts the long flight replayed in a window, in folder $WORK/$1 with the further arguments,
# and returns once a screenshot shows it under way.
start_long_flight() {
  local name=$1 i
  shift
  [[ -f $LONG_FLIGHT ]] || fail "no recording at $LONG_FLIGHT"
  start_game "$name" --scale "$SCALE" --replay "$LONG_FLIGHT" "$@"
  wait_window
  for ((i = 0; i < 200; i++)); do
    shoot
    # Sky at one of three places across the middle (a block may stand on one): the picture
    # is drawn, and the buttons are gone.
    if buttons_gone && { is_sky "$(picture_pixel "$SHOT_FILE" 50 120)" ||
      is_sky "$(picture_pixel "$SHOT_FILE" 160 120)" ||
      is_sky "$(picture_pixel "$SHOT_FILE" 280 120)"; }; then
      return 0
    fi
    sleep 0.1
  done
  fail "the replayed flight never showed"
}

# SIGHUP (the terminal closed), SIGINT and SIGTERM close the window, in the menu and in flight:
# the run ends as "Quit" ends it (exit code 0, the log finished, the last frame written by
# --screenshot, no socket left), and the recording's close line names the signal (in the menu,
# where the game records its own input; in flight the game replays a recording, which ignores
# the player's input but not a close). SIGQUIT keeps its default, an immediate end with a core
# dump, and the next start takes over.
signals() {
  start_xvfb
  ulimit -c 0 # no core files from SIGQUIT
  local signal when name
  for signal in HUP INT TERM; do
    for when in menu play; do
      name=$signal-$when
      if [[ $when == menu ]]; then
        start_game "$name" --scale "$SCALE" --screenshot "$WORK/$name.png" \
          --record "$WORK/$name.rec"
        wait_window
        wait_first_frame
      else
        start_long_flight "$name" --screenshot "$WORK/$name.png"
      fi
      kill -"$signal" "$GAME_PID"
      expect_clean_stop "$GAME_PID" "$name" "SIG$signal in the $when"
      if [[ $when == menu ]]; then
        [[ $(grep '^close' "$WORK/$name.rec") == "close signal SIG$signal" ]] ||
          fail "SIG$signal in the $when: the recording's close line does not name the signal"
      fi
      (($(sockets) == 0)) || fail "SIG$signal in the $when: the single-instance socket is left"
      local OX=0 OY=0 WX=0 WY=0 SCALE=1
      shot_from_png "$WORK/$name.png"
      if [[ $when == menu ]]; then
        buttons_shown || fail "SIG$signal in the menu: the screenshot shows no menu"
      else
        buttons_gone || fail "SIG$signal in flight: the screenshot shows the menu"
      fi
    done
  done

  for when in menu play; do
    name=QUIT-$when
    if [[ $when == menu ]]; then
      start_game "$name" --scale "$SCALE" --screenshot "$WORK/$name.png"
      wait_window
      wait_first_frame
    else
      start_long_flight "$name" --screenshot "$WORK/$name.png"
    fi
    kill -QUIT "$GAME_PID"
    wait_exit "$GAME_PID" 10
    ((EXIT_CODE == 128 + 3)) || fail "SIGQUIT in the $when: exit code $EXIT_CODE, expected 131"
    [[ -e $WORK/$name.png ]] && fail "SIGQUIT in the $when: a screenshot was written"
    (($(sockets) == 1)) || fail "SIGQUIT in the $when: no socket left behind to take over"
    start_game "after-$name" --scale "$SCALE"
    wait_window
    wait_first_frame
    kill -TERM "$GAME_PID"
    expect_clean_stop "$GAME_PID" "after-$name" "SIGTERM after SIGQUIT in the $when"
  done
}

second_start() {
  start_xvfb
  TANVEK_STATS="$WORK/stats" start_game first --scale "$SCALE"
  local first=$GAME_PID
  wait_window
  wait_first_frame

  # Cover the window, as another program's window would.
  start_cover "$WX" "$WY" "$WW" "$WH"
  shoot
  [[ $(picture_pixel "$SHOT_FILE" 50 120) == "0 0 0" ]] || fail "the cover does not cover"

  start_game second --scale "$SCALE"
  local second=$GAME_PID
  wait_exit "$second" 10
  ((EXIT_CODE == 0)) || fail "second start: exit code $EXIT_CODE, expected 0"
  [[ $(cat "$WORK/second/log.txt") == "InitInit Failed" ]] ||
    fail "second start: log.txt is not \"InitInit Failed\""

  local i raised=0
  for ((i = 0; i < 30; i++)); do
    shoot
    if is_sky "$(picture_pixel "$SHOT_FILE" 50 120)"; then
      raised=1
      break
    fi
    sleep 0.1
  done
  ((raised)) || fail "the first window was not brought to the front"
  [[ $(xdotool search --onlyvisible --name '^Tanvek$' | wc -l) == 1 ]] ||
    fail "more than one Tanvek window"

  # Again in the running game's own folder, as the installed game always is (its log lies in
  # the state folder), then a headless run there: the running game's log stays as it is, the
  # second start's lines go beside it, and the headless run plays in full, raising nothing.
  expect_second_start_beside "$WORK/first" 10
  printf '50 close\n' >"$WORK/first/close.txt"
  (cd "$WORK/first" && exec "$TANVEK" --headless --script close.txt >"$WORK/beside.out" \
    2>"$WORK/beside.err")
  (($? == 0)) || fail "a headless run beside the window: exit code not 0 ($(cat "$WORK/beside.err"))"
  [[ ! -s $WORK/beside.err ]] || fail "a headless run beside the window said: $(cat "$WORK/beside.err")"
  [[ $(tail -c 17 "$WORK/first/log-second-start.txt") == "Main loop stopped" ]] ||
    fail "the headless run beside the window did not play to its end"
  cmp -s "$WORK/first/log.txt" "$WORK/first-log.txt" ||
    fail "the headless run beside the window changed the running game's log"

  kill -TERM "$first"
  expect_clean_stop "$first" first "SIGTERM after the second start"
  { cat "$WORK/first-log.txt" && printf 'Main loop stopped'; } | cmp -s - "$WORK/first/log.txt" ||
    fail "the running game's log is not whole after the second starts"
  grep -qx "raises=2" "$WORK/stats" ||
    fail "the driver was not asked to raise once for each second start, and not for the headless run"
}

no_display() {
  mkdir -p "$WORK/nodisplay"
  (cd "$WORK/nodisplay" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$TANVEK" \
      >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err")
  local code=$?
  ((code != 0 && code < 128)) || fail "exit code $code: expected a plain failure"
  grep -q "^tanvek: no display found" "$WORK/nodisplay.err" || fail "no clear message"
  (($(wc -l <"$WORK/nodisplay.err") <= 2)) || fail "more than the message and its hint"
  grep -q -- "--headless" "$WORK/nodisplay.err" || fail "no hint to use --headless"
}

dummy() {
  SDL_VIDEODRIVER=dummy start_game dummy
  wait_started "$GAME_PID" dummy 15 || fail "the game did not start"
  kill -TERM "$GAME_PID"
  expect_clean_stop "$GAME_PID" dummy "SIGTERM with the dummy video driver"
}

# No X and no Wayland, as on a handheld that SDL drives by KMSDRM: SDL's dummy driver stands in
# for a display (its offscreen driver would do as well, but loads EGL, whose leaks LeakSanitizer
# cannot name to suppress), and the window replays the pad's golden run at its recorded pace to
# the frames and log a headless replay gives.
no_x() {
  local recording
  recording=$(cd "$(dirname "$0")/../golden/pad-flight" && pwd)/run.rec
  # The game itself links no X library (Xlib's calls come from the one SDL loads on X).
  if command -v readelf >/dev/null && readelf -d "$TANVEK" | grep -q 'NEEDED.*libX11'; then
    fail "the game links libX11"
  fi
  mkdir -p "$WORK/nox" "$WORK/headless"
  (cd "$WORK/nox" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy "$TANVEK" --scale 2 \
      --replay "$recording" --frame-hashes "$WORK/nox.hashes" \
      >"$WORK/nox.out" 2>"$WORK/nox.err") &
  GAME_PID=$!
  # A replay in a window stays on its last frame until the window is closed: SIGTERM closes it.
  wait_replay_end nox
  kill -TERM "$GAME_PID"
  wait_exit "$GAME_PID" 10
  local code=$EXIT_CODE
  ((code == 0)) || fail "the replay in a window without X exited with $code: $(cat "$WORK/nox.err")"
  (cd "$WORK/headless" && "$TANVEK" --headless --replay "$recording" \
    --frame-hashes "$WORK/headless.hashes" 2>"$WORK/headless.err") ||
    fail "the headless replay failed: $(cat "$WORK/headless.err")"
  same_frames "$WORK/nox.hashes" "$WORK/headless.hashes" "the replay in a window without X"
  cmp -s "$WORK/nox/log.txt" "$WORK/headless/log.txt" || fail "the replay's log without X differs"
  echo "replayed $(wc -l <"$WORK/nox.hashes") frames without X"
}

make_work
# Waits up to 20 s for the menu's buttons to come back (the helicopter crashed).
wait_menu() {
  local i
  for ((i = 0; i < 100; i++)); do
    shoot
    buttons_shown && return 0
    sleep 0.2
  done
  fail "the menu did not come back"
}

# Starts a game from the menu ("New Game"), climbs and sinks twice, and waits for the crash:
# the menu back over another scene than before. The flight may end at any of the taps on a
# loaded machine, so they fall clear of both buttons (landscape x below 110 is native y below
# 110), and the menu that comes back must be a new one.
fly_once() {
  shoot
  buttons_shown || fail "no menu to start a game from"
  local before=$SHOT_FILE i
  tap 165 70 0.3
  sleep 0.4
  tap 100 120 0.5
  sleep 0.2
  tap 60 150 0.2
  for ((i = 0; i < 100; i++)); do
    shoot
    buttons_shown && ! cmp -s "$before" "$SHOT_FILE" && return 0
    sleep 0.2
  done
  fail "the menu did not come back after a game"
}

# Waits until the window covers the whole screen of $1 x $2 pixels; sets the window's
# geometry and where the picture lies in it (OX, OY, SCALE), for the largest whole scale.
wait_covering() {
  local width=$1 height=$2 i
  for ((i = 0; i < 50; i++)); do
    wait_window
    ((WX == 0 && WY == 0 && WW == width && WH == height)) && break
    sleep 0.1
  done
  ((WX == 0 && WY == 0 && WW == width && WH == height)) ||
    fail "full screen: the window is ${WW}x$WH at ($WX, $WY), not the ${width}x$height screen"
  SCALE=$((width / 320 < height / 240 ? width / 320 : height / 240))
  OX=$(((width - 320 * SCALE) / 2)) OY=$(((height - 240 * SCALE) / 2))
}

# The menu, whole and centred at (OX, OY) and SCALE in the window: sky across the middle
# from edge to edge, the buttons, rock along the top and the bottom edge, and black around.
expect_menu_placed() {
  local what=$1 i point ok=0
  for ((i = 0; i < 50 && !ok; i++)); do
    shoot
    ok=1
    for point in "160 120" "2 120" "317 120"; do
      is_sky "$(picture_pixel "$SHOT_FILE" $point)" || ok=0
    done
    buttons_shown || ok=0
    ((ok)) || sleep 0.1
  done
  ((ok)) || fail "$what: the menu is not shown whole at scale $SCALE at ($OX, $OY)"
  for point in "2 1" "317 1" "2 238" "317 238" "160 1" "160 238"; do
    is_sky "$(picture_pixel "$SHOT_FILE" $point)" && fail "$what: no rock at the picture's $point"
  done
  local middle_x=$((WX + WW / 2)) middle_y=$((WY + WH / 2))
  if ((OX > 0)); then
    [[ $(pixel "$SHOT_FILE" $((WX + OX - 1)) $middle_y) == "0 0 0" &&
      $(pixel "$SHOT_FILE" $((WX + OX + 320 * SCALE)) $middle_y) == "0 0 0" ]] ||
      fail "$what: the picture is not centred across"
  fi
  if ((OY > 0)); then
    [[ $(pixel "$SHOT_FILE" $middle_x $((WY + OY - 1))) == "0 0 0" &&
      $(pixel "$SHOT_FILE" $middle_x $((WY + OY + 240 * SCALE))) == "0 0 0" ]] ||
      fail "$what: the picture is not centred down"
  fi
}

# Starts window manager $1 and waits until it has announced itself on the root window. The
# helper meanwhile gives it an event every 200 ms, as a desktop in use would: openbox can leave
# a map request unhandled until its next event, and the game would wait for its window for ever.
start_manager() {
  command -v "$1" >/dev/null || fail "$1 is not installed (scripts/deps.sh installs it)"
  "$1" >>"$WORK/wm.out" 2>&1 &
  CHILD_PIDS="${CHILD_PIDS:-} $!"
  "$HELPER" nudge 2>>"$WORK/wm.out" &
  CHILD_PIDS="${CHILD_PIDS:-} $!"
  local i
  for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "$1 did not start"
}

# Full screen covers the screen and shows the picture whole and centred, and a click on
# "New Game" starts a flight: with --fullscreen on a 3840 x 2160 screen, and with Alt+Enter
# there and back on 1920 x 1080. $1: a window manager to run first, or nothing for a bare
# X server.
fullscreen() {
  local manager=${1:-}
  start_xvfb 3840x2160x24
  [[ -n $manager ]] && start_manager "$manager"
  start_game big --fullscreen
  wait_covering 3840 2160
  expect_menu_placed "--fullscreen on 3840 x 2160"
  start_flight
  kill -TERM "$GAME_PID"
  expect_clean_stop "$GAME_PID" big "SIGTERM in full screen"

  xvfb_stop
  start_xvfb 1920x1080x24
  [[ -n $manager ]] && start_manager "$manager"
  SCALE=2 OX=0 OY=0
  start_game toggle --scale "$SCALE"
  wait_window
  wait_first_frame
  xdotool windowfocus --sync "$WID" key alt+Return
  wait_covering 1920 1080
  expect_menu_placed "Alt+Enter on 1920 x 1080"
  xdotool key alt+Return
  local j
  for ((j = 0; j < 50; j++)); do
    wait_window
    ((WW == 640 && WH == 480)) && break
    sleep 0.1
  done
  ((WW == 640 && WH == 480)) || fail "Alt+Enter again: the window is ${WW}x$WH, not 640x480"
  SCALE=2 OX=0 OY=0
  expect_menu_placed "back in the window"
  xdotool key alt+Return
  wait_covering 1920 1080
  start_flight
  kill -TERM "$GAME_PID"
  expect_clean_stop "$GAME_PID" toggle "SIGTERM after Alt+Enter"
}

record() {
  start_xvfb
  start_game window --scale "$SCALE" --record "$WORK/run.rec" --frame-hashes "$WORK/window.hashes"
  wait_window
  wait_first_frame
  fly_once
  fly_once # the second game goes on with the random sequence
  tap 165 150 # "Quit"
  expect_clean_stop "$GAME_PID" window "\"Quit\" while recording"
  [[ $(tail -n 1 "$WORK/run.rec") == end ]] || fail "the recording has no end line"
  grep -q '^down ' "$WORK/run.rec" || fail "the recording holds no press"

  mkdir -p "$WORK/replay"
  (cd "$WORK/replay" && "$TANVEK" --headless --replay "$WORK/run.rec" \
    --frame-hashes "$WORK/replay.hashes" 2>"$WORK/replay.err")
  local code=$?
  ((code == 0)) || fail "the headless replay exited with $code: $(cat "$WORK/replay.err")"
  local frames
  frames=$(wc -l <"$WORK/window.hashes")
  # The window draws a frame only when something can change: a few hundred for these games.
  ((frames > 100)) || fail "only $frames frames were presented in the window"
  cmp -s "$WORK/window.hashes" "$WORK/replay.hashes" ||
    fail "the replay's frames differ from the window's: $(diff "$WORK/window.hashes" \
      "$WORK/replay.hashes" | head -n 3)"
  cmp -s "$WORK/window/log.txt" "$WORK/replay/log.txt" || fail "the replay's log differs"
  echo "recorded and replayed $frames frames ($(wc -c <"$WORK/run.rec") bytes of recording)"
}

# Waits up to $2 seconds for the menu's buttons to be shown (when $1 is shown) or gone.
wait_buttons() {
  local want=$1 limit=$2 i
  for ((i = 0; i < limit * 10; i++)); do
    shoot
    if [[ $want == shown ]]; then buttons_shown && return 0; else buttons_gone && return 0; fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for the buttons $want"
    sleep 0.1
  done
  fail "the menu's buttons were never $want"
}

# The game's own pads: SDL's virtual joysticks, which the driver attaches and presses as the
# pad script says (TANVEK_TEST_VIRTUAL_PADS), its ticks counted from the window's focus. A
# virtual trigger's axis runs from -32768 (let go) to 32767 (pulled fully).
pad() {
  cat >"$WORK/pads.txt" <<'PADS'
0    plug 0
# New Game from the pad, a climb, and down into the floor
1500 press 0 a
1700 release 0 a
1900 axis 0 righttrigger 30000
2000 axis 0 righttrigger -32768
# New Game again with Start; climbs by the trigger and, on a second device that SDL knows
# only as a joystick, by its first button
6000 press 0 start
6050 release 0 start
6200 axis 0 righttrigger 30000
6300 plug 1 joystick
6400 press 1 0
# unplugged while the trigger is held: the joystick's button still holds, and let go sinks
6500 unplug 0
6700 plug 0
6800 release 1 0
7000 axis 0 righttrigger 30000
7200 axis 0 righttrigger -32768
# on the menu after the crash: Back quits
12000 press 0 back
PADS
  start_xvfb
  TANVEK_TEST_VIRTUAL_PADS=$WORK/pads.txt start_game window --scale "$SCALE" \
    --record "$WORK/run.rec" --frame-hashes "$WORK/window.hashes"
  wait_window
  wait_first_frame
  buttons_shown || fail "no menu at the start"
  wait_buttons gone 10  # "New Game" by A
  wait_buttons shown 10 # the crash
  wait_buttons gone 10  # "New Game" by Start
  wait_buttons shown 10 # the second crash
  STOP_SECONDS=20 expect_clean_stop "$GAME_PID" window "\"Quit\" by Back"
  local item
  for item in "pad-down a" "pad-up a" "pad-trigger rt 31383" "pad-trigger rt 0" \
    "pad-down start" "pad-removed" "pad-down back"; do
    grep -q "^$item " "$WORK/run.rec" || fail "the recording has no '$item' line"
  done
  # Three devices played: the pad, the joystick, and the pad plugged back in.
  local pads
  pads=$(sed -n 's/^pad-[a-z]* .* \([0-9]*\)$/\1/p' "$WORK/run.rec" | sort -u | wc -l)
  ((pads == 3)) || fail "the recording holds $pads pads, expected 3: $(grep ^pad "$WORK/run.rec")"

  mkdir -p "$WORK/replay"
  (cd "$WORK/replay" && "$TANVEK" --headless --replay "$WORK/run.rec" \
    --frame-hashes "$WORK/replay.hashes" 2>"$WORK/replay.err")
  local code=$?
  ((code == 0)) || fail "the headless replay exited with $code: $(cat "$WORK/replay.err")"
  same_frames "$WORK/window.hashes" "$WORK/replay.hashes" "the headless replay of the pads' run"
  cmp -s "$WORK/window/log.txt" "$WORK/replay/log.txt" || fail "the replay's log differs"
  echo "played with pads and replayed $(wc -l <"$WORK/window.hashes") frames"

  # A mapping from SDL_GAMECONTROLLERCONFIG, which SDL reads itself, makes a device it knows
  # only as a joystick a controller: its first button, unmapped, does nothing, and the fourth,
  # mapped as Back, quits. (The GUID is that of SDL's virtual joystick, without its CRC.)
  cat >"$WORK/mapped.txt" <<'PADS'
0    plug 0 joystick
500  press 0 0
600  release 0 0
1000 press 0 3
PADS
  SDL_GAMECONTROLLERCONFIG="ff0000005669727475616c204a007600,Tanvek Test Stick,a:b2,back:b3" \
    TANVEK_TEST_VIRTUAL_PADS=$WORK/mapped.txt start_game mapped --scale "$SCALE" \
    --record "$WORK/mapped.rec"
  STOP_SECONDS=20 expect_clean_stop "$GAME_PID" mapped "Back by a mapping of SDL_GAMECONTROLLERCONFIG"
  grep -q '^pad-down back ' "$WORK/mapped.rec" || fail "the mapped device's Back was not taken"
  if grep -q '^pad-down a ' "$WORK/mapped.rec"; then fail "the mapped device's first button played"; fi
}

# The frame hashes of two runs agree; else fails naming the first difference.
same_frames() {
  local a=$1 b=$2 what=$3
  cmp -s "$a" "$b" || fail "$what: the frames differ: $(diff "$a" "$b" | head -n 3)"
}

record_events() {
  start_xvfb
  start_game window --scale "$SCALE" --record "$WORK/run.rec" --frame-hashes "$WORK/window.hashes"
  wait_window
  wait_first_frame
  start_cover 0 0 100 100 # another program's window, clear of the game's
  xdotool windowfocus --sync "$WID"
  tap 165 70 0.3 # "New Game", a climb
  xdotool mousemove --window "$WID" $((100 * SCALE)) $((120 * SCALE)) mousedown 1
  xdotool windowfocus --sync "$COVER_WINDOW" # focus lost with the stylus held
  sleep 0.3
  xdotool mouseup 1
  xdotool windowfocus --sync "$WID"
  sleep 0.2
  xdotool key alt+Return
  sleep 0.2
  xdotool key alt+Return
  wait_window
  sleep 0.3
  kill -TERM "$GAME_PID"
  expect_clean_stop "$GAME_PID" window "SIGTERM while recording"
  local item
  for item in focus-lost focus-gained "keydown alt" "keydown return alt" close; do
    grep -q "^$item" "$WORK/run.rec" || fail "the recording has no '$item' line"
  done

  mkdir -p "$WORK/headless"
  (cd "$WORK/headless" && "$TANVEK" --headless --replay "$WORK/run.rec" \
    --frame-hashes "$WORK/headless.hashes" 2>"$WORK/headless.err") ||
    fail "the headless replay failed: $(cat "$WORK/headless.err")"
  same_frames "$WORK/window.hashes" "$WORK/headless.hashes" "headless replay"
  cmp -s "$WORK/window/log.txt" "$WORK/headless/log.txt" || fail "the headless replay's log differs"

  # In the window, at the recorded pace; the player's clicks meanwhile change nothing.
  start_game replay --scale "$SCALE" --replay "$WORK/run.rec" --frame-hashes "$WORK/replay.hashes"
  wait_window
  tap 165 150 # where "Quit" is: a click the replay must not take
  # At its end the window stays on the last frame until the player closes it.
  wait_replay_end replay
  "$HELPER" close "$WID" || fail "cannot close the window"
  expect_clean_stop "$GAME_PID" replay "the replay in the window"
  same_frames "$WORK/window.hashes" "$WORK/replay.hashes" "replay in the window"
  cmp -s "$WORK/window/log.txt" "$WORK/replay/log.txt" || fail "the window replay's log differs"
  echo "$(wc -l <"$WORK/window.hashes") frames the same in the window, headless and replayed"
}

# The window as a desktop sees it: WM_CLASS, which the desktop entry's StartupWMClass must name
# (and Wayland's app id, the same name, is the entry's file name), and _NET_WM_ICON, the icon
# of the task bar and Alt+Tab: the entry's 48 x 48 helicopter, pixel for pixel.
identity() {
  local source app_id entry_class
  source=$(cd "$(dirname "$0")/../.." && pwd)
  app_id=$(sed -n 's/^set(TANVEK_APP_ID "\(.*\)")$/\1/p' "$source/dist/CMakeLists.txt")
  [[ -n $app_id ]] || fail "dist/CMakeLists.txt names no TANVEK_APP_ID"
  entry_class=$(sed -n 's/^StartupWMClass=//p' "$source/dist/tanvek.desktop.in")
  [[ ${entry_class//@TANVEK_APP_ID@/$app_id} == "$app_id" ]] ||
    fail "the desktop entry's StartupWMClass is $entry_class, not $app_id"
  start_xvfb
  start_game identity --scale "$SCALE"
  wait_window
  local class
  class=$(xprop -id "$WID" -notype WM_CLASS 2>&1)
  [[ $class == "WM_CLASS = \"$app_id\", \"$app_id\"" ]] ||
    fail "the window's class is not the desktop entry's $app_id: $class"
  local icon expected
  icon=$(xprop -id "$WID" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON 2>&1)
  icon=${icon#_NET_WM_ICON = }
  expected=$(convert "$source/assets/icon-48.png" -depth 8 rgba:- | od -An -v -tu1 |
    awk 'BEGIN { printf "48, 48" }
         { for (i = 1; i <= NF; i++) { v[n++ % 4] = $i
             if (n % 4 == 0) printf ", %.0f", v[3] * 16777216 + v[0] * 65536 + v[1] * 256 + v[2] } }')
  [[ $icon == "$expected" ]] ||
    fail "the window's icon is not the 48 x 48 helicopter: $(head -c 200 <<<"$icon")"
  "$HELPER" close "$WID" || fail "cannot close the window"
  wait_exit "$GAME_PID" 10
  ((EXIT_CODE == 0)) || fail "the game exited with $EXIT_CODE"
  echo "the window's class is $app_id and its icon the helicopter"
}

# Waits up to a minute for the game started in $WORK/$1 to say that its replay has ended.
wait_replay_end() {
  local name=$1 i
  for ((i = 0; i < 1200; i++)); do
    grep -q 'the replay has ended' "$WORK/$name.err" && return 0
    kill -0 "$GAME_PID" 2>/dev/null ||
      fail "the game ended with its replay: $(cat "$WORK/$name.err")"
    sleep 0.05
  done
  fail "the replay did not end"
}

# A recording named alone plays in the window at its pace, and when it ends the window stays,
# showing the run's last frame, until the player closes it.
open_recording() {
  local golden
  golden=$(cd "$(dirname "${BASH_SOURCE[0]}")/../golden" && pwd)
  cp "$golden/two-games/run.rec" "$WORK/two-games.tanvek"
  mkdir -p "$WORK/headless"
  (cd "$WORK/headless" && "$TANVEK" --headless --replay "$WORK/two-games.tanvek" \
    --screenshot "$WORK/headless.png") || fail "the headless replay failed"
  start_xvfb
  start_game open --scale "$SCALE" --screenshot "$WORK/window.png" "$WORK/two-games.tanvek"
  wait_window
  wait_replay_end open
  kill -0 "$GAME_PID" 2>/dev/null || fail "the window closed by itself when the replay ended"
  xdotool search --onlyvisible --name '^Tanvek$' | grep -qx "$WID" ||
    fail "the window is not shown after the replay ended"
  "$HELPER" close "$WID" || fail "cannot close the window"
  wait_exit "$GAME_PID" 10
  ((EXIT_CODE == 0)) || fail "the game exited with $EXIT_CODE: $(cat "$WORK/open.err")"
  cmp -s "$WORK/window.png" "$WORK/headless.png" ||
    fail "the window's last frame is not the replay's last frame"
  echo "the recording played in the window and stayed on its last frame until closed"
}

case $MODE in
  play) play ;;
  open) open_recording ;;
  identity) identity ;;
  focus) focus ;;
  close) close_button ;;
  signals) signals ;;
  second) second_start ;;
  nodisplay) no_display ;;
  dummy) dummy ;;
  record) record ;;
  record-events) record_events ;;
  pad) pad ;;
  nox) no_x ;;
  fullscreen) fullscreen ;;
  fullscreen-wm) fullscreen openbox ;;
  *) fail "unknown mode $MODE" ;;
esac
echo "PASS: $MODE"
