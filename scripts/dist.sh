#!/usr/bin/env bash
# Makes the downloadable artefacts in dist/ (ignored by git), one archive a target:
#   dist/tanvek-linux-aarch64.tar.gz  64-bit ARM Linux
#   dist/tanvek-linux-armhf.tar.gz    32-bit ARM Linux (hard float)
# Each unpacks into one folder with the game, its four pictures beside it, the licence files
# and a README.txt. Every archive is checked by starting the game from its unpacked copy.
#   scripts/dist.sh [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

targets=("$@")
((${#targets[@]})) || targets=(aarch64 armhf)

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
      if ($0 == "@NEEDS@") print needs; else print }' scripts/dist-readme.txt >"$dir/README.txt"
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
  tar -C "$dir" -xzf "$archive"
  top=$dir/$(basename "$archive" .tar.gz)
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

mkdir -p "$DIST"
for target in "${targets[@]}"; do
  case $target in
    aarch64 | armhf) package_linux "$target" ;;
    *) echo "dist.sh: unknown target $target (known: aarch64 armhf)" >&2; exit 2 ;;
  esac
done
rm -rf "$STAGE"
ls -l "$DIST"
