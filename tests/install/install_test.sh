#!/usr/bin/env bash
# cmake --install into a prefix, a staging folder (DESTDIR) and a second prefix, and the game
# run from each as a player would: the layout, the menu entry, the recordings' file type, the
# AppStream metadata, the icons and the manual page; the pictures found beside the executable through the link, from
# wherever the tree is; the log in the player's state folder, never in the home.
#   install_test.sh CMAKE BUILD_DIR BUILD_FOLDER_GAME
set -uo pipefail

CMAKE=$1
BUILD=$(realpath "$2")
REFERENCE=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/window/window_lib.sh
source "$here/../window/window_lib.sh"
# shellcheck source=tests/install/install_lib.sh
source "$here/install_lib.sh"
make_work
# What the build installs of the libretro core, if it made one.
LAYOUT_LIBRETRO=""
[[ -f $BUILD/install-layout-libretro.txt ]] && LAYOUT_LIBRETRO=$BUILD/install-layout-libretro.txt

# Installs the build into prefix $1 (with DESTDIR $2 when given); fails unless the files are
# those of the layout and the link is relative.
install_to() {
  local prefix=$1 destdir=${2:-} root
  DESTDIR=$destdir "$CMAKE" --install "$BUILD" --prefix "$prefix" >"$WORK/install.out" 2>&1 ||
    fail "cmake --install --prefix $prefix: $(cat "$WORK/install.out")"
  root="$destdir$prefix"
  [[ $(files_under "$root") == "$(expected_layout)" ]] ||
    fail "$root holds other files than the layout's: $(diff <(expected_layout) <(files_under "$root"))"
  [[ -f $root/games/tanvek && ! -L $root/games/tanvek && -x $root/games/tanvek ]] ||
    fail "$root/games/tanvek is not the executable itself"
  # The manual page names the prefix installed to, whatever the configured one was.
  local man_text
  man_text=$(man_text "$root/share/man/man6/tanvek.6")
  for path in "$prefix/games/tanvek" "$prefix/share/games/tanvek/heli.bmp" \
    "$prefix/share/doc/tanvek/copyright"; do
    grep -qF -- "$path" <<<"$man_text" || fail "the manual page of $prefix does not name $path"
  done
}

# Manual page $1 as text, dashes as dashes.
man_text() {
  LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$1" 2>/dev/null | col -b | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g'
}

reference_run "$REFERENCE"

# A prefix of its own: everything there and valid, and the game runs from the link.
p1="$WORK/prefix"
install_to "$p1"
entry="$p1/share/applications/org.tanvek.tanvek.desktop"
check_validators "$entry" "$p1/share/metainfo/org.tanvek.tanvek.metainfo.xml"
check_file_type "$p1/share"
[[ $(desktop_exec "$entry") == "$p1/games/tanvek" ]] ||
  fail "the menu entry starts $(desktop_exec "$entry"), not $p1/games/tanvek"
grep -qx "Icon=org.tanvek.tanvek" "$entry" || fail "the menu entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
  icon="$p1/share/icons/hicolor/${size}x$size/apps/org.tanvek.tanvek.png"
  [[ $(identify -format '%m %w %h' "$icon" 2>/dev/null) == "PNG $size $size" ]] ||
    fail "$icon is not a $size x $size PNG"
done
cmp -s "$p1/share/doc/tanvek/copyright" "$here/../../debian/copyright" ||
  fail "the copyright file is not debian/copyright"

# The manual page: renders without a warning, and has every option --help names.
man_page="$p1/share/man/man6/tanvek.6"
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$man_page" 2>&1)
[[ -z $warnings ]] || fail "the manual page: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -b)
options=$("$p1/games/tanvek" --help | grep -oE '(^|[[:space:]])--[a-z][a-z-]*' | tr -d ' \t' | sort -u)
[[ -n $options ]] || fail "tanvek --help names no options"
for option in $options; do
  grep -qE -- "^ +$option( |$)" <<<"$text" || fail "the manual page does not describe $option"
done
for section in SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || fail "the manual page has no $section"
done
# Every exit status the game has, each on a line of its own in its section.
statuses=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text" | grep -oE '^ +[0-9]+( |$)' | tr -d ' ' | tr '\n' ' ')
[[ $statuses == "0 1 2 3 " ]] || fail "the manual page lists the exit statuses $statuses, not 0 1 2 3"

# --version: the name, the project's version and the target.
project_version=$(sed -n 's/^project(Tanvek VERSION \([0-9.]*\) .*/\1/p' "$here/../../CMakeLists.txt")
said=$("$p1/games/tanvek" --version) || fail "tanvek --version failed"
[[ $said == "tanvek $project_version ("*-*")" ]] ||
  fail "tanvek --version said: $said (the project is $project_version)"
grep -q 'XDG_STATE_HOME/tanvek/log.txt' <<<"$text" || fail "the manual page does not say where the log is"

run_headless first "$p1/games/tanvek"
check_installed_run "" "from $p1"

# A picture missing: the start fails with 1, naming it.
mv "$p1/share/games/tanvek/grass.bmp" "$WORK/grass.bmp"
run_headless missing "$p1/games/tanvek"
mv "$WORK/grass.bmp" "$p1/share/games/tanvek/grass.bmp"
((RUN_CODE == 1)) || fail "with grass.bmp missing: exit code $RUN_CODE, not 1"
# (and then that no frame was shown for --screenshot)
[[ $(head -1 <<<"$RUN_ERR") == "Cannot load grass.bmp: not found" ]] ||
  fail "with grass.bmp missing, it said: $RUN_ERR"

# The game from the folder it is in, and through a link of the player's own.
mkdir -p "$WORK/bin"
ln -s "$p1/games/tanvek" "$WORK/bin/tanvek"
run_headless linked "$WORK/bin/tanvek"
check_installed_run "" "through a second link"

# XDG_STATE_HOME names the state folder; made with the folders on the way.
run_headless xdg "$p1/games/tanvek" XDG_STATE_HOME="$WORK/xdg/state"
check_installed_run "$WORK/xdg/state/tanvek" "with XDG_STATE_HOME"
[[ $(mode_of "$WORK/xdg/state") == 0700 ]] || fail "XDG_STATE_HOME was not made with mode 0700"

# A state folder that cannot be made, or that is not the player's own: the game says so, keeps
# no log, and leaves alone the file called log.txt that the player has in the current folder.
touch "$WORK/not-a-folder"
mkdir -p "$WORK/linked/state" "$WORK/elsewhere"
ln -s "$WORK/elsewhere" "$WORK/linked/state/tanvek"
for blocked in "not-a-folder:$WORK/not-a-folder:$WORK/not-a-folder is not a folder" \
  "linked:$WORK/linked/state:$WORK/linked/state/tanvek is a symbolic link, not a folder of its own"; do
  IFS=: read -r name state cause <<<"$blocked"
  mkdir -p "$WORK/blocked-$name/home"
  echo "the player's own file" >"$WORK/blocked-$name/home/log.txt"
  run_headless "blocked-$name" "$p1/games/tanvek" XDG_STATE_HOME="$state"
  ((RUN_CODE == 0)) || fail "with the state folder $name: exit code $RUN_CODE"
  [[ $RUN_ERR == "tanvek: cannot write the log $state/tanvek/log.txt: $cause; no log is kept" ]] ||
    fail "with the state folder $name, standard error said: $RUN_ERR"
  [[ $(cat "$RUN_HOME/log.txt") == "the player's own file" ]] ||
    fail "with the state folder $name, the player's log.txt in the current folder was written"
  cmp -s "$RUN_HOME/last.png" "$REF_HOME/last.png" || fail "with the state folder $name, the run differs"
done
[[ -z $(ls -A "$WORK/elsewhere") ]] || fail "the log went through the state folder's link"

# Staged (DESTDIR): the tree for /opt/tanvek, runnable where it was staged.
install_to /opt/tanvek "$WORK/stage"
[[ $(desktop_exec "$WORK/stage/opt/tanvek/share/applications/org.tanvek.tanvek.desktop") == /opt/tanvek/games/tanvek ]] ||
  fail "the staged menu entry does not start /opt/tanvek/games/tanvek"
run_headless staged "$WORK/stage/opt/tanvek/games/tanvek"
check_installed_run "" "from the staging folder"

# A second prefix, with a space in its name, on its own: the first is gone.
rm -rf "$p1" "$WORK/stage"
p2="$WORK/second prefix"
install_to "$p2"
entry="$p2/share/applications/org.tanvek.tanvek.desktop"
grep -qxF "Exec=\"$p2/games/tanvek\" %f" "$entry" || fail "the second menu entry: $(grep ^Exec "$entry")"
desktop-file-validate "$entry" || fail "the second menu entry is not valid"
run_headless second "$(desktop_exec "$entry")"
check_installed_run "" "from the second prefix"

# The whole tree moved elsewhere still finds its pictures.
mv "$p2" "$WORK/moved"
run_headless moved "$WORK/moved/games/tanvek"
check_installed_run "" "from the moved tree"

echo "OK: installed into two prefixes and a staging folder; the game ran from each"
