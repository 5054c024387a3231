#!/usr/bin/env bash
# The Windows build's game under Wine, as a player meets it.
#   wine_test.sh GAME EXE LAUNCHER HELPER MODE
# GAME runs the game under Wine (a script around wine.sh), EXE is the game's .exe, LAUNCHER
# runs under Wine too and starts a program as Explorer does (launcher.cpp), HELPER is the
# native X helper of the window tests (tests/window/x11_helper.c). MODE:
#   play      a real window under Xvfb: the picture, a tap starts a flight, a key quits
#   close     the window's close button quits
#   second    a second start asks the first to come to the front, logs its failure and exits;
#             in the first one's folder it leaves the running game's log alone
#   box       started as from Explorer, a bad option is shown in a message box, then exit 2
#   terminal  started from a terminal, a bad option is on standard error, with exit code 2
#   folder    the game copied into a folder named in UTF-8 beyond ASCII finds its pictures
#   nopictures    started as from Explorer without its pictures (as from inside the zip), the
#             box says where the game looked and to extract the whole zip, then exit 1
#   localappdata  started as from Explorer, the game keeps log.txt in %LOCALAPPDATA%\Tanvek
#             and leaves none in the current folder; started from a terminal, the other way
#   dropped   a recording dropped on tanvek.exe (its path the one argument, as from Explorer)
#             replays in the window, which stays until closed; then exit 0 and no message box
set -uo pipefail

GAME=$1
EXE=$2
LAUNCHER=$3
HELPER=$4
MODE=$5
TANVEK=$GAME
# shellcheck source=../window/window_lib.sh
source "$(dirname "$0")/../window/window_lib.sh"

SCALE=2
# Wine's game takes longer to stop.
STOP_SECONDS=20

# Xvfb for Wine's windows; SDL's own video driver there is Windows', not x11.
start_display() {
  start_xvfb
  unset SDL_VIDEODRIVER
}
require_helper() {
  [[ -x $HELPER ]] || { echo "skipped: no X helper at $HELPER (the native build makes it)"; exit 77; }
}

play() {
  start_display
  start_game first --scale "$SCALE" --screenshot "$WORK/last.png"
  wait_window
  [[ $WW == $((320 * SCALE)) && $WH == $((240 * SCALE)) ]] ||
    fail "window is ${WW}x$WH, expected $((320 * SCALE))x$((240 * SCALE))"
  wait_first_frame
  is_grey "$(picture_pixel "$SHOT_FILE" 114 73)" || fail "no \"New Game\" button"
  # The flight has begun once the button is gone, or the picture is another than the menu's:
  # left alone, the helicopter reaches the floor within half a second of the game's time, and
  # the menu comes back over the scene of the crash before a slow screenshot can see the flight.
  local menu=$SHOT_FILE started=0 i
  tap 165 70 0.1
  for ((i = 0; i < 200; i++)); do
    shoot
    if ! is_grey "$(picture_pixel "$SHOT_FILE" 114 73)" || ! cmp -s "$menu" "$SHOT_FILE"; then
      started=1
      break
    fi
    sleep 0.1
  done
  ((started)) || fail "a tap on \"New Game\" did not start a flight"
  cmp -s "$menu" "$SHOT_FILE" && fail "the picture did not change"
  xdotool key space
  expect_clean_stop "$GAME_PID" first "a key press"
  [[ $(identify -format '%m %w %h' "$WORK/last.png" 2>/dev/null) == "PNG 320 240" ]] ||
    fail "--screenshot did not write a 320 x 240 PNG"
}

close_button() {
  require_helper
  start_display
  start_game first --scale "$SCALE"
  wait_window
  wait_first_frame
  "$HELPER" close "$WID" || fail "could not ask the window to close"
  expect_clean_stop "$GAME_PID" first "the close button"
}

second_start() {
  require_helper
  start_display
  TANVEK_STATS="$WORK/stats" start_game first --scale "$SCALE"
  local first=$GAME_PID
  wait_window
  wait_first_frame
  start_game second --scale "$SCALE"
  wait_exit "$GAME_PID" 20
  ((EXIT_CODE == 0)) || fail "second start: exit code $EXIT_CODE, expected 0"
  [[ $(cat "$WORK/second/log.txt") == "InitInit Failed" ]] ||
    fail "second start: log.txt is not \"InitInit Failed\""
  [[ $(xdotool search --onlyvisible --name '^Tanvek$' | wc -l) == 1 ]] ||
    fail "more than one Tanvek window"
  # Again in the running game's own folder: its log.txt stays as it is (the running game holds
  # it open), and the second start's lines go beside it.
  expect_second_start_beside "$WORK/first" 20
  "$HELPER" close "$WID" || fail "could not ask the window to close"
  expect_clean_stop "$first" first "the close button after the second start"
  { cat "$WORK/first-log.txt" && printf 'Main loop stopped'; } | cmp -s - "$WORK/first/log.txt" ||
    fail "the running game's log is not whole after the second starts"
  # Under Wine on an X server without a window manager, a raised window is not seen to come
  # over a window that covers it, so what is checked is that the request reached the first
  # instance's window driver.
  grep -qx "raises=2" "$WORK/stats" ||
    fail "the first was not asked to raise its window once for each second start"
}

no_pictures() {
  start_display
  mkdir -p "$WORK/alone"
  cp "$EXE" "$WORK/alone/tanvek.exe"
  local out
  out=$(cd "$WORK/alone" && "$(dirname "$0")/wine.sh" "$WINE_PREFIX" "$LAUNCHER" \
    "$WORK/alone/tanvek.exe" 2>"$WORK/alone.err")
  echo "$out"
  grep -q "^box: Cannot load heli.bmp: not found" <<<"$out" || fail "no box naming the picture"
  grep -qi "^box: .*alone.*" <<<"$out" || fail "the box does not say where the game looked"
  grep -q "^box: .*extract the whole zip" <<<"$out" || fail "the box does not say to extract the zip"
  grep -qx "exit 1" <<<"$out" || fail "the game did not exit with code 1 after the box"
}

local_app_data() {
  start_display
  local folder
  folder=$(fresh_local_app_data) || exit 1
  mkdir -p "$WORK/explorer" "$WORK/terminal"
  printf '100 down 155 165\n400 up 155 165\n600 close\n' >"$WORK/script.txt"
  local out
  out=$(cd "$WORK/explorer" && "$(dirname "$0")/wine.sh" "$WINE_PREFIX" "$LAUNCHER" "$EXE" \
    --headless --script "$(WINEPREFIX=$WINE_PREFIX winepath -w "$WORK/script.txt")" \
    2>"$WORK/explorer.err")
  grep -qx "exit 0" <<<"$out" || fail "started as from Explorer: $out"
  [[ $(tail -c 17 "$folder/Tanvek/log.txt" 2>/dev/null) == "Main loop stopped" ]] ||
    fail "started as from Explorer, no log of a clean stop in $folder/Tanvek"
  [[ ! -e $WORK/explorer/log.txt ]] || fail "started as from Explorer, a log.txt in the current folder"
  rm -rf "$folder/Tanvek"
  (cd "$WORK/terminal" && "$GAME" --headless --script "$WORK/script.txt" >"$WORK/terminal.out" 2>&1) ||
    fail "started from a terminal: $(cat "$WORK/terminal.out")"
  [[ $(tail -c 17 "$WORK/terminal/log.txt" 2>/dev/null) == "Main loop stopped" ]] ||
    fail "started from a terminal, no log in the current folder"
  [[ ! -e $folder/Tanvek ]] || fail "started from a terminal, the game made $folder/Tanvek"
}

# The folder %LOCALAPPDATA% names under Wine, emptied of the game's log folder.
fresh_local_app_data() {
  local folder
  folder=$("$(dirname "$0")/wine.sh" "$WINE_PREFIX" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  folder=$(WINEPREFIX=$WINE_PREFIX winepath -u "$folder" 2>/dev/null)
  [[ -n $folder && -d $folder ]] || fail "cannot find LOCALAPPDATA under Wine ($folder)"
  rm -rf "$folder/Tanvek"
  echo "$folder"
}

dropped() {
  require_helper
  start_display
  local golden folder dir i
  golden="$(cd "$(dirname "$0")/../golden" && pwd)/key-quit"
  folder=$(fresh_local_app_data) || exit 1
  dir="$WORK/runs "$'\xC3\xA9'
  mkdir -p "$dir" "$WORK/dropped"
  cp "$golden/run.rec" "$dir/key quit.tanvek"
  (cd "$WORK/dropped" && exec "$(dirname "$0")/wine.sh" "$WINE_PREFIX" "$LAUNCHER" "$EXE" \
    "$(WINEPREFIX=$WINE_PREFIX winepath -w "$dir/key quit.tanvek")" >"$WORK/dropped.out" \
    2>"$WORK/dropped.err") &
  GAME_PID=$!
  CHILD_PIDS="${CHILD_PIDS:-} $GAME_PID"
  wait_window
  # The recorded run ends with the game's own quit, which its log says; the window stays.
  for ((i = 0; i < 1200; i++)); do
    [[ $(tail -c 17 "$folder/Tanvek/log.txt" 2>/dev/null) == "Main loop stopped" ]] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended with the replay: $(cat "$WORK/dropped.out")"
    sleep 0.05
  done
  cmp -s "$folder/Tanvek/log.txt" "$golden/log.txt" ||
    fail "the dropped recording's run did not log as the recorded one: $(cat "$folder/Tanvek/log.txt")"
  kill -0 "$GAME_PID" 2>/dev/null || fail "the window closed by itself when the replay ended"
  xdotool search --onlyvisible --name '^Tanvek$' | grep -qx "$WID" ||
    fail "the window is not shown after the replay ended"
  "$HELPER" close "$WID" || fail "could not ask the window to close"
  wait_exit "$GAME_PID" "$STOP_SECONDS"
  ((EXIT_CODE == 0)) || fail "the launcher: exit code $EXIT_CODE ($(cat "$WORK/dropped.out"))"
  grep -q "^box: " "$WORK/dropped.out" && fail "a message box came up: $(cat "$WORK/dropped.out")"
  grep -qx "exit 0" "$WORK/dropped.out" || fail "the game: $(cat "$WORK/dropped.out")"
  rm -rf "$folder/Tanvek"
}

message_box() {
  start_display
  mkdir -p "$WORK/box"
  local out
  out=$(cd "$WORK/box" && "$(dirname "$0")/wine.sh" "$WINE_PREFIX" "$LAUNCHER" "$EXE" --scale 9 \
    2>"$WORK/box.err")
  echo "$out"
  grep -q "^box: tanvek: .*--scale" <<<"$out" || fail "no message box naming the bad option"
  grep -q "^box: .*--headless" <<<"$out" || fail "the box does not list the options"
  grep -qx "exit 2" <<<"$out" || fail "the game did not exit with code 2 after the box"
}

terminal() {
  mkdir -p "$WORK/terminal"
  (cd "$WORK/terminal" && exec "$GAME" --scale 9 >"$WORK/terminal.out" 2>"$WORK/terminal.err")
  local code=$?
  ((code == 2)) || fail "exit code $code, expected 2"
  grep -q "^tanvek: .*--scale" "$WORK/terminal.err" || fail "no message naming the bad option"
  grep -q -- "--headless" "$WORK/terminal.err" || fail "the options are not listed"
  grep -q $'\r' "$WORK/terminal.err" && fail "the message has CR LF line ends"
  return 0
}

folder() {
  local dir="$WORK/d"$'\xC3\xA9'"j"$'\xC3\xA0'" "$'\xF0\x9F\x9A\x81'
  mkdir -p "$dir" "$WORK/folder"
  cp "$EXE" "$dir/"
  local picture
  for picture in heli.bmp font.bmp grass.bmp explosion.bmp; do
    cp "$(dirname "$EXE")/$picture" "$dir/"
  done
  printf '100 down 155 165\n400 up 155 165\n600 close\n' >"$WORK/folder/script.txt"
  (cd "$WORK/folder" && exec "$(dirname "$0")/wine.sh" "$WINE_PREFIX" "$dir/$(basename "$EXE")" \
    --headless --script script.txt 2>"$WORK/folder.err")
  local code=$?
  ((code == 0)) || fail "exit code $code: $(cat "$WORK/folder.err")"
  [[ $(tail -c 17 "$WORK/folder/log.txt") == "Main loop stopped" ]] ||
    fail "the game did not find its pictures in a folder named beyond ASCII: $(cat "$WORK/folder/log.txt")"
}

WINE_PREFIX=${WINE_PREFIX:?the Wine prefix of the build}
make_work
case $MODE in
  play) play ;;
  close) close_button ;;
  second) second_start ;;
  box) message_box ;;
  localappdata) local_app_data ;;
  nopictures) no_pictures ;;
  terminal) terminal ;;
  folder) folder ;;
  dropped) dropped ;;
  *) fail "unknown mode $MODE" ;;
esac
echo "PASS: $MODE"
