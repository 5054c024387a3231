#!/usr/bin/env bash
# Debian's RetroArch plays the core under Xvfb without content for 600 frames and takes its
# screenshot: the core's picture as RetroArch keeps it, which must be, pixel for pixel, the
# headless game's landscape screenshot after the same ten seconds (the menu); and the window as
# shown at twice the size, each picture pixel a 2 x 2 block of the same colour (OpenGL widens
# RGB565 by rounding, the screenshots by repeating the top bits: a channel may differ by one).
# The game's log reaches RetroArch's log, and the core ends the game when RetroArch unloads it.
#   retroarch_test.sh CORE INFO GAME [PICTURES]
# INFO: the core's description, copied into a folder of descriptions of the test's own, or a
# folder of descriptions to read it from (an installed core's). PICTURES: the folder the core
# must say it found the pictures in (RetroArch's system folder here is empty: an installed core
# finds them where the installed game keeps them); by default, any.
set -uo pipefail
core=${1:?usage: retroarch_test.sh CORE INFO GAME [PICTURES]}
info=${2:?}
game=${3:?}
pictures=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../window/window_lib.sh
source "$here/../window/window_lib.sh"
# shellcheck source=../install/install_lib.sh
source "$here/../install/install_lib.sh"

command -v retroarch >/dev/null || { echo "retroarch is not installed: not checked"; exit 77; }
command -v compare >/dev/null || fail "ImageMagick is not installed (scripts/deps.sh installs it)"

make_work
start_xvfb 1024x768x24
mkdir -p "$WORK/system" "$WORK/saves" "$WORK/headless"
if [[ -d $info ]]; then
  [[ -f $info/tanvek_libretro.info ]] || fail "no tanvek_libretro.info in $info"
  info_dir=$info
else
  mkdir -p "$WORK/info"
  cp "$info" "$WORK/info/" || fail "cannot copy the core's description $info"
  info_dir=$WORK/info
fi

# RetroArch's settings for the run: no audio device, the picture at twice its size, unfiltered,
# without shaders or on-screen text; everything it keeps in the work folder.
config() {
  cat <<CONFIG
video_driver = "gl"
audio_driver = "null"
input_driver = "x"
menu_driver = "rgui"
video_fullscreen = "false"
video_scale = "2.0"
video_scale_integer = "true"
video_smooth = "false"
video_shader_enable = "false"
video_font_enable = "false"
video_gpu_screenshot = "$1"
config_save_on_exit = "false"
pause_nonactive = "false"
system_directory = "$WORK/system"
savefile_directory = "$WORK/saves"
savestate_directory = "$WORK/saves"
screenshot_directory = "$WORK"
libretro_info_path = "$info_dir"
CONFIG
}

# Runs RetroArch with the core for 600 frames; $1: whether the screenshot is the window's, $2:
# the screenshot's file.
play() {
  config "$1" >"$WORK/retroarch-$1.cfg"
  timeout 120 retroarch --config "$WORK/retroarch-$1.cfg" -L "$core" --max-frames 600 \
    --max-frames-ss --max-frames-ss-path "$2" --verbose >"$WORK/retroarch-$1.log" 2>&1 ||
    fail "retroarch ended with status $?: $(tail -5 "$WORK/retroarch-$1.log")"
  [[ -s $2 ]] || fail "retroarch wrote no screenshot $2: $(tail -5 "$WORK/retroarch-$1.log")"
}

play false "$WORK/picture.png"
play true "$WORK/window.png"

# The headless game's picture at the end of the 600th frame, 10 000 ms.
(cd "$WORK/headless" && printf '10000 screenshot %s\n10001 close\n' "$WORK/headless.png" >script.txt &&
  "$game" --headless --script script.txt) || fail "the headless run failed"

size=$(identify -format '%wx%h' "$WORK/picture.png")
[[ $size == 320x240 ]] || fail "RetroArch's picture is $size, not 320x240"
differing=$(compare -metric AE "$WORK/picture.png" "$WORK/headless.png" null: 2>&1)
[[ $differing == 0 ]] || fail "$differing pixels of RetroArch's picture differ from the game's"

size=$(identify -format '%wx%h' "$WORK/window.png")
[[ $size == 640x480 ]] || fail "RetroArch's window shows the picture at $size, not 640x480"
convert "$WORK/headless.png" -scale 200% "$WORK/headless-2x.png"
differing=$(compare -metric AE -fuzz 0.5% "$WORK/window.png" "$WORK/headless-2x.png" null: 2>&1)
[[ $differing == 0 ]] || fail "$differing pixels of RetroArch's window differ from the game's"
# A wrong scale or a shifted picture fails that comparison; so does the menu being missing:
# its two grey buttons.
for point in "${MENU_BUTTONS[@]}"; do
  read -r x y <<<"$point"
  colour=$(convert "$WORK/picture.png" -format "%[pixel:p{$x,$y}]" info:)
  [[ $colour == "srgb(${MENU_GREY// /,})" ]] ||
    fail "no menu button at $x,$y of RetroArch's picture: $colour"
done

for log in "$WORK"/retroarch-*.log; do
  grep -q 'log: Standard display' "$log" || fail "the game's log did not reach RetroArch's ($log)"
  grep -q 'log: Main loop stopped' "$log" || fail "the game did not end with the core ($log)"
  if [[ -n $pictures ]]; then
    grep -qF "pictures from $pictures" "$log" ||
      fail "the core did not find the pictures in $pictures: $(grep -F 'pictures from' "$log")"
  fi
done
echo "RetroArch showed the game's menu, pixel for pixel, at 1x and 2x"
