#!/usr/bin/env bash
# Makes the downloadable artefacts in dist/ (the archives are ignored by git), one a target:
#   dist/tanvek-linux-aarch64.tar.gz  64-bit ARM Linux
#   dist/tanvek-linux-armhf.tar.gz    32-bit ARM Linux (hard float)
#   dist/tanvek-windows-x86_64.zip    Windows on x86-64 (one .exe, no DLLs)
# Each unpacks into one folder with the game, its four pictures beside it, the licence files
# and a README.txt. Every archive is checked by starting the game from its unpacked copy (the
# Windows one under Wine).
#   scripts/dist.sh [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

targets=("$@")
((${#targets[@]})) || targets=(aarch64 armhf windows)

DIST=$ROOT/dist
STAGE=$DIST/stage
PICTURES=(heli.bmp font.bmp grass.bmp explosion.bmp)
LICENCES=(assets/font-LICENSE.txt)

commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
if [[ $commit != unknown && -n $(git status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  commit="$commit (with uncommitted changes)"
fi
# Archive entries carry the commit's time, so the same build gives the same archive.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}

# The folder $1 with the pictures, the licence files and README.txt for system $2, whose
# requirements are the remaining arguments (one line each).
stage_common() {
  local dir=$1 system=$2
  shift 2
  local picture licence needs=""
  for picture in "${PICTURES[@]}"; do
    install -m 644 "assets/$picture" "$dir/$picture"
  done
  for licence in "${LICENCES[@]}"; do
    install -m 644 "$licence" "$dir/$(basename "$licence")"
  done
  for line in "$@"; do
    needs+="  $line"$'\n'
  done
  local title="Tanvek for $system"
  local rule=${title//?/=}
  awk -v name="$system" -v rule="$rule" -v commit="$commit" -v needs="${needs%$'\n'}" '
    { gsub(/@SYSTEM@/, name); gsub(/@RULE@/, rule); gsub(/@COMMIT@/, commit)
      if ($0 == "@NEEDS@") print needs; else print }' "${README_TEMPLATE:-scripts/dist-readme.txt}" \
    >"$dir/README.txt"
}

# A reproducible .tar.gz of folder $STAGE/$1 as $DIST/$1.tar.gz.
pack_tar() {
  local name=$1
  rm -f "$DIST/$name.tar.gz"
  tar -C "$STAGE" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$name" | gzip -9n >"$DIST/$name.tar.gz"
}

# Starts the game $2 from the unpacked archive $1 (through $3..., an emulator, when given) for
# a short headless run; it must find its pictures and stop cleanly.
check_unpacked() {
  local archive=$1 exe=$2
  shift 2
  local dir top
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-dist.XXXXXX")
  case $archive in
    *.zip) python3 -m zipfile -e "$archive" "$dir" && top=$dir/$(basename "$archive" .zip) ;;
    *) tar -C "$dir" -xzf "$archive" && top=$dir/$(basename "$archive" .tar.gz) ;;
  esac
  printf '100 down 155 165\n400 up 155 165\n600 close\n' >"$dir/script.txt"
  # A private runtime folder: a game running elsewhere holds the usual one.
  mkdir -m 700 "$dir/runtime"
  if ! (cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" "$@" "$top/$exe" --headless \
    --script script.txt >"$dir/out" 2>&1) ||
    [[ $(tail -c 17 "$dir/log.txt" 2>/dev/null) != "Main loop stopped" ]]; then
    cat "$dir/out" "$dir/log.txt" >&2 2>/dev/null || true
    rm -rf "$dir"
    echo "dist.sh: the game in $archive did not run" >&2
    exit 1
  fi
  rm -rf "$dir"
}

package_linux() {
  local target=$1 triplet qemu system
  case $target in
    aarch64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 system="Linux on 64-bit ARM (aarch64)" ;;
    armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm system="Linux on 32-bit ARM (armhf)" ;;
  esac
  scripts/cross.sh --build-only "$target"
  local name=tanvek-linux-$target
  local dir=$STAGE/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  "$triplet-strip" --strip-unneeded -o "$dir/tanvek" "build-$target/tanvek"
  chmod 755 "$dir/tanvek"
  stage_common "$dir" "$system" \
    "SDL 2, libpng 1.6, glibc 2.34 and the C++ library of GCC 11, or newer; on Debian 12" \
    "(and systems of its age, whose package names may differ):" \
    "  sudo apt install libsdl2-2.0-0 libpng16-16"
  pack_tar "$name"
  local emulator
  emulator=$(command -v "$qemu-static" || command -v "$qemu")
  check_unpacked "$DIST/$name.tar.gz" tanvek "$emulator"
}

# A reproducible .zip of folder $STAGE/$1 as $DIST/$1.zip: entries sorted, dated at the
# commit's time, with no extra attributes.
pack_zip() {
  local name=$1
  rm -f "$DIST/$name.zip"
  python3 - "$STAGE" "$name" "$DIST/$name.zip" "$SOURCE_DATE_EPOCH" <<'PY'
import os, sys, time, zipfile
stage, name, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
date = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for root, dirs, files in os.walk(os.path.join(stage, name)):
        dirs.sort()
        for file in sorted(files):
            path = os.path.join(root, file)
            entry = zipfile.ZipInfo(os.path.relpath(path, stage), date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                archive.writestr(entry, f.read())
PY
}

package_windows() {
  scripts/windows.sh --build-only
  local name=tanvek-windows-x86_64
  local dir=$STAGE/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dir/tanvek.exe" build-mingw/tanvek.exe
  local src=build-mingw/deps/src
  install -m 644 "$(find "$src/libsdl2" -maxdepth 2 -name LICENSE.txt | head -1)" "$dir/SDL2-LICENSE.txt"
  install -m 644 "$(find "$src/libpng1.6" -maxdepth 2 -name LICENSE | head -1)" "$dir/libpng-LICENSE.txt"
  install -m 644 "$(find "$src/zlib" -maxdepth 2 -name LICENSE | head -1)" "$dir/zlib-LICENSE.txt"
  install -m 644 /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/mingw-w64-COPYRIGHT.txt"
  README_TEMPLATE=scripts/dist-readme-windows.txt stage_common "$dir" "Windows (x86-64)" \
    "Windows 10 or 11 on x86-64 (64-bit Intel or AMD); nothing else to install: SDL 2," \
    "libpng, zlib and the C and C++ runtimes are inside tanvek.exe."
  # Windows' own editors expect CR LF line ends in a text file.
  local text
  for text in "$dir"/*.txt; do
    sed -i 's/\r$//; s/$/\r/' "$text"
  done
  pack_zip "$name"
  check_unpacked "$DIST/$name.zip" tanvek.exe "$ROOT/tests/windows/wine.sh" "$ROOT/build-mingw/wine"
  # Wine's services end with the check.
  WINEPREFIX=$ROOT/build-mingw/wine wineserver -k 2>/dev/null || true
}

mkdir -p "$DIST"
for target in "${targets[@]}"; do
  case $target in
    aarch64 | armhf) package_linux "$target" ;;
    windows) package_windows ;;
    *) echo "dist.sh: unknown target $target (known: aarch64 armhf windows)" >&2; exit 2 ;;
  esac
done
rm -rf "$STAGE"
ls -l "$DIST"
