#!/usr/bin/env bash
# The Debian package as a packager and a player meet it: built by scripts/package.sh, clean
# under lintian, installed (for real when run as root, into a scratch root with dpkg --root
# otherwise), the installed game started headless and, under a private X server, from its menu
# entry's Exec line in the player's home, its menu picture and its log checked, its libretro
# core played by Debian's RetroArch, and the package removed leaving nothing behind.
#   tests/package/package_test.sh [BUILD_FOLDER_GAME]     (default: build/tanvek)
# TANVEK_PACKAGE_ROOT=scratch uses a scratch root even when run as root.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
# shellcheck source=tests/window/window_lib.sh
source tests/window/window_lib.sh
# shellcheck source=tests/install/install_lib.sh
source tests/install/install_lib.sh
# shellcheck source=tests/package/ship_checks.sh
source tests/package/ship_checks.sh

REFERENCE=$(realpath "${1:-build/tanvek}")
[[ -x $REFERENCE ]] || { echo "FAIL: no game at $REFERENCE (build it first)" >&2; exit 1; }
make_work
export PATH="$PATH:/usr/sbin:/sbin"  # dpkg wants ldconfig and start-stop-daemon on the PATH

INSTALLED=""
package_cleanup() {
  if [[ -n $INSTALLED ]]; then
    echo "removing the package after the failure" >&2
    dpkg_run "${DPKG_ROOT[@]}" --purge tanvek >/dev/null 2>&1 || true
  fi
  cleanup
}
trap package_cleanup EXIT

# dpkg with the arguments given, waiting up to two minutes for another dpkg or apt to finish.
dpkg_run() {
  local i out
  for ((i = 0; i < 120; i++)); do
    if out=$(dpkg "$@" 2>&1); then
      [[ -n $out ]] && echo "$out"
      return 0
    fi
    grep -q 'lock' <<<"$out" || { echo "$out" >&2; return 1; }
    sleep 1
  done
  echo "$out" >&2
  return 1
}

echo "== the package: scripts/package.sh"
scripts/package.sh "$WORK/deb" >"$WORK/package.log" 2>&1 ||
  fail "scripts/package.sh failed: $(tail -40 "$WORK/package.log")"
debs=("$WORK"/deb/tanvek_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "scripts/package.sh made no single tanvek_*.deb"
deb=${debs[0]}
changes=$(echo "$WORK"/deb/tanvek_*.changes)
version=$(dpkg-deb -f "$deb" Version)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

# One version and one release date everywhere.
cmake_version=$(sed -n 's/^project(Tanvek VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ $version == "$cmake_version" ]] || fail "the package is $version, the CMake project $cmake_version"
release=$(sed -n 's/^set(TANVEK_RELEASE_DATE "\(.*\)")$/\1/p' dist/CMakeLists.txt)
changelog_date=$(date -u -d "$(dpkg-parsechangelog -l debian/changelog -S Date)" +%F)
[[ $release == "$changelog_date" ]] ||
  fail "the release date is $release, the changelog's $changelog_date"
grep -q "<release version=\"$version\" date=\"$release\">" dist/tanvek.metainfo.xml.in ||
  grep -q '<release version="@PROJECT_VERSION@" date="@TANVEK_RELEASE_DATE@">' dist/tanvek.metainfo.xml.in ||
  fail "the AppStream release is not $version of $release"
# The game links SDL 2 and no X library (it takes Xlib's calls from the library SDL loads, where
# SDL drives X): dpkg-shlibdeps names SDL with the oldest version that has every function the
# game calls (by SDL's symbols file), and not Xlib, so that the game installs where there is no X.
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq "(^|, )libsdl2-2\.0-0 \(>= [0-9.]+\)" <<<"$depends" ||
  fail "the dependencies do not name libsdl2-2.0-0 with a version: $depends"
if grep -Eq "(^|, )libx11-6( |,|$)" <<<"$depends"; then
  fail "the dependencies name libx11-6, which the game no longer links: $depends"
fi

echo "== the source package as an upload"
ship_check_upload "$WORK/package.log"

echo "== lintian"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
lintian --fail-on error,warning --display-info --pedantic --display-experimental \
  --show-overrides "$changes" 2>&1 | grep -v -e '^running with root privileges' -e '^N:' |
  tee "$WORK/lintian.txt"
((PIPESTATUS[0] == 0)) || fail "lintian reports errors or warnings"

echo "== the installed files"
dpkg-deb -c "$deb" | awk '{print $1, $3, $6, $7, $8}'

# Where it installs: the machine itself when this is root and the package is not there yet,
# otherwise a scratch root of its own.
mode=scratch
reason="not run as root"
if [[ $(id -u) == 0 ]]; then
  reason="TANVEK_PACKAGE_ROOT=scratch"
  if [[ ${TANVEK_PACKAGE_ROOT:-} != scratch ]]; then
    if dpkg-query -W -f='${Status}\n' tanvek 2>/dev/null | grep -q 'ok installed'; then
      reason="tanvek is installed on this machine already"
    else
      mode=system
    fi
  fi
fi
if [[ $mode == system ]]; then
  ROOT=""
  DPKG_ROOT=()
  echo "== installing for real (dpkg -i)"
else
  ROOT="$WORK/root"
  mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates" "$ROOT/var/lib/dpkg/triggers"
  touch "$ROOT/var/lib/dpkg/status"
  DPKG_ROOT=(--root="$ROOT" --log=/dev/null --force-depends)
  [[ $(id -u) == 0 ]] || DPKG_ROOT+=(--force-not-root)
  echo "== installing into the scratch root $ROOT ($reason; the libraries it depends on"
  echo "   are this machine's, so dpkg is told not to look for them there)"
fi

# Every file, link and folder where a package puts things, with the dpkg database's own
# bookkeeping (its locks, journal and backups) and the caches other packages' triggers rewrite
# left out; for the machine, before the install and after the removal.
snapshot() {
  local top=${ROOT:-/}
  (cd "$top" && find usr etc opt var/lib var/games -xdev 2>/dev/null |
    grep -vE '^var/lib/dpkg/(lock|lock-frontend|triggers/|updates/|status-old|available-old|diversions-old|statoverride-old|info/format$)' |
    grep -vE '^(usr/share/applications/mimeinfo\.cache|usr/share/icons/[^/]+/icon-theme\.cache|var/lib/(apt|ucf|man-db)/)' |
    LC_ALL=C sort)
}
snapshot >"$WORK/before.txt"

dpkg_run "${DPKG_ROOT[@]}" -i "$deb" || fail "dpkg -i $deb failed"
INSTALLED=1
[[ $(dpkg-query ${ROOT:+--admindir="$ROOT/var/lib/dpkg"} -W -f='${Status}' tanvek) == "install ok installed" ]] ||
  fail "the package is not installed after dpkg -i"

# dpkg's list of the package's files: the layout of cmake --install under /usr, with the
# libretro core where Debian's RetroArch looks for it, the manual page compressed and a
# changelog; no lintian overrides.
LAYOUT_LIBRETRO=$WORK/layout-libretro.txt
printf '%s\n' "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libretro/tanvek_libretro.so" \
  share/libretro/info/tanvek_libretro.info >"$LAYOUT_LIBRETRO"
expected=$({
  expected_layout | sed 's|^|/usr/|; s|\.6$|.6.gz|'
  echo /usr/share/doc/tanvek/changelog.gz
} | LC_ALL=C sort)
listed=$(dpkg-query ${ROOT:+--admindir="$ROOT/var/lib/dpkg"} -L tanvek |
  while IFS= read -r path; do [[ -d $ROOT$path && ! -L $ROOT$path ]] || echo "$path"; done | LC_ALL=C sort)
[[ $listed == "$expected" ]] || fail "the package's files are not the layout's: $(diff <(echo "$expected") <(echo "$listed"))"
[[ -f $ROOT/usr/games/tanvek && ! -L $ROOT/usr/games/tanvek ]] ||
  fail "/usr/games/tanvek is not the game's executable"
zcat "$ROOT/usr/share/man/man6/tanvek.6.gz" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>"$WORK/groff.txt"
[[ ! -s $WORK/groff.txt ]] || fail "the manual page: $(cat "$WORK/groff.txt")"

echo "== the installed game, headless"
ship_check_version "$ROOT/usr/games/tanvek" "$version"
ship_check_autopkgtests "$ROOT/usr/games/tanvek"
reference_run "$REFERENCE"
run_headless headless "$ROOT/usr/games/tanvek"
check_installed_run "" "the installed game, headless"

echo "== the installed game from its menu entry, under Xvfb"
entry="$ROOT/usr/share/applications/org.tanvek.tanvek.desktop"
check_validators "$entry" "$ROOT/usr/share/metainfo/org.tanvek.tanvek.metainfo.xml"
command=$(desktop_exec "$entry")
[[ $command == /usr/games/tanvek ]] || fail "the menu entry starts $command, not /usr/games/tanvek"
start_xvfb
home="$WORK/menu/home"
mkdir -p "$home"
# As a menu starts it: in the player's home, with the player's environment.
(cd "$home" && exec env -u XDG_STATE_HOME HOME="$home" "$ROOT$command" \
  >"$WORK/menu.out" 2>"$WORK/menu.err") &
GAME_PID=$!
CHILD_PIDS="${CHILD_PIDS:-} $GAME_PID"
wait_window
SCALE=$((WW / 320))
echo "the window: ${WW}x$WH, scale $SCALE"
((SCALE >= 1 && WW == 320 * SCALE && WH == 240 * SCALE)) ||
  fail "the window is ${WW}x$WH, not the picture at a whole scale"
shown=""
for ((i = 0; i < 100; i++)); do
  screenshot "$WORK/window.ppm"
  if near "$(picture_pixel "$WORK/window.ppm" 160 120)" "$MENU_SKY" 6; then
    shown=1
    break
  fi
  sleep 0.1
done
[[ -n $shown ]] || fail "the window never showed the game's picture"
for point in "50 120" "280 120"; do
  read -r x y <<<"$point"
  near "$(picture_pixel "$WORK/window.ppm" "$x" "$y")" "$MENU_SKY" 6 ||
    fail "the window: no sky at $point"
done
for point in "${MENU_BUTTONS[@]}"; do
  read -r x y <<<"$point"
  near "$(picture_pixel "$WORK/window.ppm" "$x" "$y")" "$MENU_GREY" 6 ||
    fail "the window: no grey button at $point"
done
for x in 10 160 310; do
  near "$(picture_pixel "$WORK/window.ppm" "$x" 20)" "$MENU_SKY" 30 && fail "the window: no rock at ($x, 20)"
done
# "Quit": native (85, 165) is landscape column 165, row 239 - 85.
xdotool mousemove --window "$WID" $((165 * SCALE + SCALE / 2)) $((154 * SCALE + SCALE / 2)) mousedown 1
sleep 0.05
xdotool mouseup 1
wait_exit "$GAME_PID" 10
((EXIT_CODE == 0)) || fail "the game from the menu entry: exit code $EXIT_CODE ($(cat "$WORK/menu.err"))"
[[ ! -s $WORK/menu.err ]] || fail "the game from the menu entry said: $(cat "$WORK/menu.err")"
[[ $(files_under "$home") == ".local/state/tanvek/log.txt" ]] ||
  fail "the game left in the home: $(files_under "$home" | tr '\n' ' ')"
[[ $(tail -c 17 "$home/.local/state/tanvek/log.txt") == "Main loop stopped" ]] ||
  fail "the log in ~/.local/state/tanvek does not end as a clean stop does"
head -c "$(($(stat -c %s "$REF_HOME/log.txt") - 17))" "$REF_HOME/log.txt" | cmp -s - <(head -c -17 "$home/.local/state/tanvek/log.txt") ||
  fail "the window's log differs from the headless one but for its end"

# The installed game's log beside a running game, and without a state folder of the player's
# own. Game $1 is the installed game's menu command. Needs the X server started above.
second_starts_and_fallback() {
  local game=$1 home state i
  echo "== a second start and a headless run beside the installed game's window"
  home="$WORK/beside/home"
  state="$home/.local/state/tanvek"
  mkdir -p "$home"
  (cd "$home" && exec env -u XDG_STATE_HOME HOME="$home" "$game" \
    >"$WORK/beside.out" 2>"$WORK/beside.err") &
  local first=$!
  CHILD_PIDS="${CHILD_PIDS:-} $first"
  wait_window
  for ((i = 0; i < 200; i++)); do
    [[ $(tail -c 17 "$state/log.txt" 2>/dev/null) == $'Standard display\n' ]] && break
    sleep 0.05
  done
  cp "$state/log.txt" "$WORK/beside-log.txt" 2>/dev/null ||
    fail "the window's game wrote no log in $state"
  # A second start from the menu: it raises the first, exits, and leaves its log alone.
  (cd "$home" && exec env -u XDG_STATE_HOME HOME="$home" "$game" \
    >"$WORK/again.out" 2>"$WORK/again.err") &
  local again=$!
  CHILD_PIDS="${CHILD_PIDS:-} $again"
  wait_exit "$again" 10
  ((EXIT_CODE == 0)) || fail "the second start: exit code $EXIT_CODE ($(cat "$WORK/again.err"))"
  [[ ! -s $WORK/again.err ]] || fail "the second start said: $(cat "$WORK/again.err")"
  [[ $(cat "$state/log-second-start.txt" 2>/dev/null) == "InitInit Failed" ]] ||
    fail "the second start's log-second-start.txt is not \"InitInit Failed\""
  cmp -s "$state/log.txt" "$WORK/beside-log.txt" ||
    fail "the second start changed the running game's log: $(od -c "$state/log.txt" | head -5)"
  # A headless run as the same player: it plays, is not refused, and writes its log beside.
  run_headless beside "$game"
  ((RUN_CODE == 0)) || fail "the headless run beside the window: exit code $RUN_CODE ($RUN_ERR)"
  [[ -z $RUN_ERR ]] || fail "the headless run beside the window said: $RUN_ERR"
  cmp -s "$home/last.png" "$REF_HOME/last.png" ||
    fail "the headless run beside the window did not play as the build folder's game"
  cmp -s "$state/log-second-start.txt" "$REF_HOME/log.txt" ||
    fail "the headless run beside the window: its log-second-start.txt is not the run's log"
  cmp -s "$state/log.txt" "$WORK/beside-log.txt" ||
    fail "the headless run changed the running game's log"
  kill -TERM "$first"
  wait_exit "$first" 10
  ((EXIT_CODE == 0)) || fail "the window's game after SIGTERM: exit code $EXIT_CODE"
  { cat "$WORK/beside-log.txt" && printf 'Main loop stopped'; } | cmp -s - "$state/log.txt" ||
    fail "the running game's log is not whole: $(cat "$state/log.txt")"

  echo "== the installed game without a state folder of the player's own"
  home="$WORK/fallback/home"
  mkdir -p "$home/.local/state" "$WORK/fallback/elsewhere"
  echo "the player's notes" >"$home/log.txt"
  echo "the player's other notes" >"$WORK/fallback/elsewhere/log.txt"
  ln -s "$WORK/fallback/elsewhere" "$home/.local/state/tanvek"
  run_headless fallback "$game"
  ((RUN_CODE == 0)) || fail "without a state folder: exit code $RUN_CODE ($RUN_ERR)"
  [[ $RUN_ERR == "tanvek: cannot write the log $home/.local/state/tanvek/log.txt: $home/.local/state/tanvek is a symbolic link, not a folder of its own; no log is kept" ]] ||
    fail "without a state folder, standard error said: $RUN_ERR"
  [[ $(cat "$home/log.txt") == "the player's notes" ]] ||
    fail "without a state folder, the player's log.txt in the current folder was written"
  [[ $(files_under "$WORK/fallback/elsewhere") == log.txt &&
    $(cat "$WORK/fallback/elsewhere/log.txt") == "the player's other notes" ]] ||
    fail "without a state folder, the folder the link leads to was written"
  [[ $(files_under "$home") == "$(printf '%s\n' .local/state/tanvek last.png log.txt menu.png menu.txt)" ]] ||
    fail "without a state folder, the game left in the home: $(files_under "$home" | tr '\n' ' ')"
  cmp -s "$home/last.png" "$REF_HOME/last.png" || fail "without a state folder, the run differs"
}
second_starts_and_fallback "$ROOT$command"

echo "== the installed game: an output it cannot make"
# Before the game starts, in one line naming the file and the cause, with exit code 2; the state
# folder is left untouched, since the game never ran.
check_output_refused() {
  local dir="$WORK/outputs" status=0
  mkdir -p "$dir/home"
  (cd "$dir" && exec env -u XDG_STATE_HOME HOME="$dir/home" "$ROOT/usr/games/tanvek" --headless \
    --frame-hashes no-such-folder/frames.txt >"$dir/out.txt" 2>"$dir/err.txt") || status=$?
  ((status == 2)) || fail "an output into a missing folder: exit code $status, not 2"
  [[ $(cat "$dir/err.txt") == "tanvek: no-such-folder/frames.txt: cannot create: no such folder" ]] ||
    fail "an output into a missing folder said: $(cat "$dir/err.txt")"
  [[ -z $(files_under "$dir/home") ]] || fail "a refused run left in the home: $(files_under "$dir/home")"
}
check_output_refused

echo "== Debian's RetroArch plays the installed core, under Xvfb"
# The core and its description where the package puts them, which is where Debian's RetroArch
# looks for them; RetroArch's system folder is empty, so the core must find the pictures where
# the installed game keeps them.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
command -v retroarch >/dev/null || fail "retroarch is not installed (scripts/deps.sh installs it)"
bash tests/libretro/retroarch_test.sh "$ROOT/usr/lib/$multiarch/libretro/tanvek_libretro.so" \
  "$ROOT/usr/share/libretro/info" "$ROOT/usr/games/tanvek" "$ROOT/usr/share/games/tanvek" \
  >"$WORK/retroarch.txt" 2>&1 || fail "RetroArch on the installed core: $(tail -20 "$WORK/retroarch.txt")"
tail -1 "$WORK/retroarch.txt"

echo "== removing the package"
dpkg_run "${DPKG_ROOT[@]}" --purge tanvek || fail "dpkg --purge tanvek failed"
INSTALLED=""
snapshot >"$WORK/after.txt"
cmp -s "$WORK/before.txt" "$WORK/after.txt" ||
  fail "the removal left the files otherwise: $(diff "$WORK/before.txt" "$WORK/after.txt")"
left=$(grep -i tanvek "$WORK/after.txt")
[[ -z $left ]] || fail "files named after the game are left: $left"
if [[ $mode == system ]]; then
  grep -l tanvek /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache 2>/dev/null &&
    fail "a cache still names the game"
fi

echo "OK: the package built, passed lintian, installed ($mode), ran headless, from its menu entry and in RetroArch, and went without a trace"
