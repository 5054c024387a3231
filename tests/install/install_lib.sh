# shellcheck shell=bash disable=SC2034  # the globals set here are read by the sourcing script
# Shell functions for the tests of the installed game (install_test.sh, package_test.sh), over
# those of the window tests (window_lib.sh: fail, the work folder, Xvfb, screenshots, pixels).

# The folders and files an install puts under its prefix, one a line, sorted.
expected_layout() {
  local size
  {
    echo games/tanvek
    printf 'share/games/tanvek/%s\n' explosion.bmp font.bmp grass.bmp heli.bmp
    echo share/applications/org.tanvek.tanvek.desktop
    echo share/doc/tanvek/copyright
    for size in 16 22 24 32 48 64 128 256; do
      echo "share/icons/hicolor/${size}x$size/apps/org.tanvek.tanvek.png"
    done
    echo share/man/man6/tanvek.6
    echo share/metainfo/org.tanvek.tanvek.metainfo.xml
    echo share/mime/packages/org.tanvek.tanvek.xml
    # The libretro core and its description, when the build made them (their paths under the
    # prefix, one a line).
    if [[ -n ${LAYOUT_LIBRETRO:-} ]]; then cat "$LAYOUT_LIBRETRO"; fi
  } | LC_ALL=C sort
}

# The files and links under folder $1, relative to it, sorted.
files_under() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# The menu's buttons, in landscape picture pixels: four points inside the two grey buttons.
MENU_BUTTONS=("114 73" "215 96" "114 143" "215 166")
MENU_SKY="99 101 255"   # (100, 100, 255) after RGB565
MENU_GREY="132 130 132" # (128, 128, 128) after RGB565

# Fails unless PNG file $1 is the start-up menu as the player sees it: 320 x 240, sky in the
# cave, the two grey buttons, rock along the top and the bottom.
check_menu_png() {
  local png=$1 ppm="$1.ppm" point x y
  [[ $(identify -format '%w %h' "$png" 2>/dev/null) == "320 240" ]] ||
    fail "$png is not a 320 x 240 picture"
  convert "$png" -depth 8 "ppm:$ppm" || fail "cannot read $png"
  for point in "160 120" "50 120" "280 120"; do
    read -r x y <<<"$point"
    near "$(pixel "$ppm" "$x" "$y")" "$MENU_SKY" 6 || fail "$png: no sky at $point"
  done
  for point in "${MENU_BUTTONS[@]}"; do
    read -r x y <<<"$point"
    near "$(pixel "$ppm" "$x" "$y")" "$MENU_GREY" 6 || fail "$png: no grey button at $point"
  done
  for x in 10 160 310; do
    near "$(pixel "$ppm" "$x" 20)" "$MENU_SKY" 30 && fail "$png: no ceiling rock at ($x, 20)"
    near "$(pixel "$ppm" "$x" 220)" "$MENU_SKY" 30 && fail "$png: no floor rock at ($x, 220)"
  done
  rm -f "$ppm"
}

# The headless script the runs below play: a screenshot of the menu, then "Quit".
MENU_SCRIPT='50 screenshot menu.png
100 down 85 165
120 up 85 165
'

# Runs game $2 headless as a player whose home is $WORK/$1/home, started in that home (as the
# menu starts games), with the script and the screenshots given by relative names; further
# arguments are environment settings (NAME=VALUE, or -u NAME). Sets RUN_HOME, RUN_CODE, and
# RUN_ERR (standard error).
run_headless() {
  local name=$1 game=$2
  shift 2
  RUN_HOME="$WORK/$name/home"
  mkdir -p "$RUN_HOME"
  printf '%s' "$MENU_SCRIPT" >"$RUN_HOME/menu.txt"
  (cd "$RUN_HOME" && exec env -u XDG_STATE_HOME HOME="$RUN_HOME" "$@" \
    "$game" --headless --script menu.txt --screenshot last.png >"$WORK/$name/out" \
    2>"$WORK/$name/err")
  RUN_CODE=$?
  RUN_ERR=$(cat "$WORK/$name/err")
}

# Mode bits of $1, as four octal digits.
mode_of() { stat -c '%04a' "$1"; }

# Fails unless the run in $RUN_HOME went as the build folder's game's did in $REF_HOME: exit
# code 0, nothing on standard error, the same screenshots in the current folder (the home), the
# same log, but in the state folder $1 (default ~/.local/state/tanvek), and no log.txt left in
# the home. $2 names the run in messages.
check_installed_run() {
  local state=${1:-$RUN_HOME/.local/state/tanvek} what=$2 shot
  ((RUN_CODE == 0)) || fail "$what: exit code $RUN_CODE ($RUN_ERR)"
  [[ -z $RUN_ERR ]] || fail "$what: said on standard error: $RUN_ERR"
  for shot in menu.png last.png; do
    [[ -f $RUN_HOME/$shot ]] || fail "$what: no $shot in the current folder"
    cmp -s "$RUN_HOME/$shot" "$REF_HOME/$shot" ||
      fail "$what: $shot differs from the build folder's game's"
  done
  check_menu_png "$RUN_HOME/menu.png"
  [[ -e $RUN_HOME/log.txt ]] && fail "$what: log.txt left in the current folder (the home)"
  [[ -f $state/log.txt ]] || fail "$what: no log in $state"
  cmp -s "$state/log.txt" "$REF_HOME/log.txt" ||
    fail "$what: the log differs from the build folder's game's: $(cat "$state/log.txt")"
  [[ $(mode_of "$state") == 0700 ]] || fail "$what: $state has mode $(mode_of "$state")"
  [[ $(mode_of "$state/log.txt") == 0600 ]] ||
    fail "$what: the log has mode $(mode_of "$state/log.txt")"
}

# The reference: the build folder's game $1 in the same run, which writes log.txt in the current
# folder. Sets REF_HOME.
reference_run() {
  run_headless reference "$1"
  REF_HOME=$RUN_HOME
  ((RUN_CODE == 0)) || fail "the build folder's game: exit code $RUN_CODE ($RUN_ERR)"
  [[ $(tail -c 17 "$REF_HOME/log.txt" 2>/dev/null) == "Main loop stopped" ]] ||
    fail "the build folder's game left no log of a clean stop in its current folder"
  check_menu_png "$REF_HOME/menu.png"
}

# The command of desktop entry $1's Exec line as a menu starts it, with no file: without
# "Exec=", the file's field code (%f, which must be there: the entry opens recordings) and the
# quotes around a path with spaces. A file to open is one argument after it.
desktop_exec() {
  local line
  line=$(sed -n 's/^Exec=//p' "$1")
  [[ $(wc -l <<<"$line") == 1 && -n $line ]] || fail "$1 has not one Exec line"
  [[ $line == *" %f" ]] || fail "$1: the Exec line takes no file (%f): $line"
  line=${line% %f}
  line=${line#\"}
  echo "${line%\"}"
}

# Fails unless the recordings' file type installed under share folder $1 is what xdg-mime says
# of a recording, by its name (*.tanvek) and, under another name, by its first line, in a
# session of no particular desktop with that type's database alone beside the system's; a
# text file stays text. Needs xdg-utils, shared-mime-info and File::MimeInfo (mimetype).
check_file_type() {
  local share=$1 data="$WORK/mime-data" files="$WORK/mime-files" tool type file expected
  for tool in xdg-mime:xdg-utils update-mime-database:shared-mime-info \
    mimetype:libfile-mimeinfo-perl; do
    command -v "${tool%%:*}" >/dev/null ||
      fail "${tool%%:*} is not installed (scripts/deps.sh installs ${tool#*:})"
  done
  grep -qx 'MimeType=application/x-tanvek-recording;' "$share/applications/org.tanvek.tanvek.desktop" ||
    fail "the menu entry opens no recordings: $(grep ^MimeType "$share/applications/org.tanvek.tanvek.desktop")"
  rm -rf "$data" "$files"
  mkdir -p "$data/mime/packages" "$files"
  cp "$share/mime/packages/org.tanvek.tanvek.xml" "$data/mime/packages/" ||
    fail "no file type of recordings under $share/mime/packages"
  XDG_DATA_HOME="$data" XDG_DATA_DIRS=/usr/share update-mime-database "$data/mime" \
    >"$WORK/mime.out" 2>&1 || fail "update-mime-database: $(cat "$WORK/mime.out")"
  cp "$(dirname "${BASH_SOURCE[0]}")/../golden/key-quit/run.rec" "$files/best run.tanvek"
  cp "$files/best run.tanvek" "$files/run.rec"
  echo "notes" >"$files/notes.txt"
  for file in "best run.tanvek:application/x-tanvek-recording" \
    "run.rec:application/x-tanvek-recording" "notes.txt:text/plain"; do
    expected=${file#*:}
    file=${file%%:*}
    type=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
      -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID XDG_DATA_HOME="$data" \
      XDG_DATA_DIRS=/usr/share xdg-mime query filetype "$files/$file" 2>&1)
    [[ $type == "$expected" ]] || fail "xdg-mime query filetype $file: $type, not $expected"
  done
}

# Fails unless the validators accept desktop entry $1 and AppStream metadata $2.
check_validators() {
  local tool
  for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream \
    appstream-util:appstream-util; do
    command -v "${tool%%:*}" >/dev/null ||
      fail "${tool%%:*} is not installed (scripts/deps.sh installs ${tool#*:})"
  done
  local said
  said=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $said"
  [[ -z $said ]] || fail "desktop-file-validate: $said"
  said=$(appstreamcli validate --no-net --pedantic "$2" 2>&1) || fail "appstreamcli: $said"
  grep -q '^[EWI]:' <<<"$said" && fail "appstreamcli: $said"
  said=$(appstream-util validate-relax --nonet "$2" 2>&1) || fail "appstream-util: $said"
  return 0
}
