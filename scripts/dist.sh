#!/usr/bin/env bash
# Makes the downloadable artefacts in dist/ (the archives are ignored by git), one a target:
#   dist/tanvek-linux-aarch64.tar.gz  64-bit ARM Linux
#   dist/tanvek-linux-armhf.tar.gz    32-bit ARM Linux (hard float)
#   dist/tanvek-windows-x86_64.zip    Windows on x86-64 (the game one .exe, no runtime DLLs)
#   dist/tanvek-VERSION-source.tar.gz  the source of the tagged version (git archive)
#   dist/SHA256SUMS                    the SHA-256 of every archive in dist/
# Each game archive unpacks into one folder with the game, its libretro core
# (tanvek_libretro.so or .dll, with its description tanvek_libretro.info), the four pictures
# beside them, the licence of everything the game's and the core's binaries contain and a
# README.txt that names the versions of the libraries inside. Every archive is checked: its
# licences against what each binary links or embeds (tests/dist/check_licences.sh), the ARM
# binaries' hardening (hardening-check), the core's exports and the libraries it needs, and the
# game started from its unpacked copy (the Windows one under Wine).
#   scripts/dist.sh [TARGET...]   (default: every target, then the source archive)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

targets=("$@")
((${#targets[@]})) || targets=(aarch64 armhf windows source)
VERSION=$(sed -n 's/^project(Tanvek VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

DIST=$ROOT/dist
STAGE=$DIST/stage
PICTURES=(heli.bmp font.bmp grass.bmp explosion.bmp)
# The game's own licence and its glyphs' (as LICENSE.txt and font-LICENSE.txt), in every archive.
LICENCES=(LICENSE:LICENSE.txt assets/font-LICENSE.txt:font-LICENSE.txt)

commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
if [[ $commit != unknown && -n $(git status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  commit="$commit (with uncommitted changes)"
fi
# Archive entries carry the commit's time, so the same build gives the same archive.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}

# The folder $1 with the pictures, the licence files and README.txt for system $2, whose
# requirements are the remaining arguments (one line each). INSIDE: the lines that say what
# the game was built with (the libraries' versions), for the read-me.
stage_common() {
  local dir=$1 system=$2
  shift 2
  local picture licence needs=""
  for picture in "${PICTURES[@]}"; do
    install -m 644 "assets/$picture" "$dir/$picture"
  done
  for licence in "${LICENCES[@]}"; do
    install -m 644 "${licence%%:*}" "$dir/${licence#*:}"
  done
  for line in "$@"; do
    needs+="  $line"$'\n'
  done
  local title="Tanvek $VERSION for $system"
  local rule=${title//?/=}
  awk -v name="$system" -v rule="$rule" -v commit="$commit" -v version="$VERSION" \
    -v needs="${needs%$'\n'}" -v inside="${INSIDE:-}" '
    { gsub(/@SYSTEM@/, name); gsub(/@RULE@/, rule); gsub(/@COMMIT@/, commit)
      gsub(/@VERSION@/, version)
      if ($0 == "@NEEDS@") print needs; else if ($0 == "@INSIDE@") print inside; else print }' \
    "${README_TEMPLATE:-scripts/dist-readme.txt}" >"$dir/README.txt"
}

# Fails unless folder $1 holds the licence of every part of the unstripped game $2 (read with
# the nm $3).
check_licences() {
  echo "dist.sh: the licences in $(basename "$1") of $(basename "$2"):"
  tests/dist/check_licences.sh "$@" || exit 1
}

# The libretro API's entry points a frontend looks up when it loads a core.
CORE_ENTRY_POINTS=(retro_set_environment retro_set_video_refresh retro_set_audio_sample
  retro_set_audio_sample_batch retro_set_input_poll retro_set_input_state retro_init retro_deinit
  retro_api_version retro_get_system_info retro_get_system_av_info retro_load_game
  retro_unload_game retro_reset retro_run retro_serialize_size retro_serialize retro_unserialize)

# Fails unless the core $1 (read with the objdump $2) exports the libretro API's entry points
# and nothing else, and needs no library but those the extended regular expression $3 matches
# whole (a frontend loads the core from its own folder of cores: a library of ours beside it
# would not be found).
check_core() {
  local core=$1 objdump=$2 allowed=$3 headers exports needs name bad=0
  headers=$("$objdump" -p "$core") || { echo "dist.sh: $objdump cannot read $core" >&2; exit 1; }
  # ELF: the defined dynamic symbols and the NEEDED entries; PE: the export table's names and
  # the imported DLLs.
  if [[ $headers == *"DLL Name:"* || $headers == *"Export Address Table"* ]]; then
    exports=$(awk '/^\[Ordinal\/Name Pointer\] Table|^\[Name Pointer\/Ordinal\] Table/ { table = 1; next }
      table && /^[[:space:]]*\[ *[0-9]+\] / { print $NF; next } table && NF == 0 { table = 0 }' \
      <<<"$headers")
    needs=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  else
    exports=$("$objdump" -T "$core" | awk '$0 ~ / D[FO] / && $0 !~ /\*UND\*/ { print $NF }')
    needs=$(awk '$1 == "NEEDED" { print $2 }' <<<"$headers")
  fi
  for name in "${CORE_ENTRY_POINTS[@]}"; do
    grep -qxF "$name" <<<"$exports" || { echo "dist.sh: $core does not export $name" >&2; bad=1; }
  done
  while read -r name; do
    [[ -z $name || $name == retro_* ]] ||
      { echo "dist.sh: $core exports $name, which is not the libretro API's" >&2; bad=1; }
  done <<<"$exports"
  while read -r name; do
    [[ -z $name ]] || grep -qixE "$allowed" <<<"$name" ||
      { echo "dist.sh: $core needs $name, which a frontend's machine need not have" >&2; bad=1; }
  done <<<"$needs"
  ((!bad)) || exit 1
  echo "dist.sh: $(basename "$core") exports the libretro API; it needs $(paste -sd ' ' <<<"$needs")"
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
  local target=$1 triplet qemu system debian_arch
  case $target in
    aarch64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 debian_arch=arm64
      system="Linux on 64-bit ARM (aarch64)" ;;
    armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm debian_arch=armhf
      system="Linux on 32-bit ARM (armhf)" ;;
  esac
  scripts/cross.sh --build-only "$target"
  local name=tanvek-linux-$target
  local dir=$STAGE/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  "$triplet-strip" --strip-unneeded -o "$dir/tanvek" "build-$target/tanvek"
  "$triplet-strip" --strip-unneeded -o "$dir/tanvek_libretro.so" "build-$target/tanvek_libretro.so"
  chmod 755 "$dir/tanvek" "$dir/tanvek_libretro.so"
  install -m 644 "build-$target/tanvek_libretro.info" "$dir/tanvek_libretro.info"
  # Built with Debian's hardening flags (scripts/cross.sh), as Debian's own packages are; the
  # control-flow protection hardening-check also asks for is not among bookworm's ARM flags.
  local binary
  for binary in tanvek tanvek_libretro.so; do
    hardening-check --nocfprotection "$dir/$binary" ||
      { echo "dist.sh: the $target $binary is not built with Debian's hardening flags" >&2; exit 1; }
  done
  # The system's C and C++ libraries and libpng, as the game needs (and no SDL, no Xlib: the
  # frontend draws the frames).
  check_core "$dir/tanvek_libretro.so" "$triplet-objdump" \
    'libpng16\.so\.16|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libm\.so\.6|libc\.so\.6|ld-linux[-a-z0-9_.]*\.so\.[0-9]+'
  local package libraries=""
  for package in libsdl2-dev libpng-dev libx11-dev; do
    libraries+="${libraries:+, }$package $(dpkg-query -W -f='${Version}' "$package:$debian_arch")"
  done
  INSIDE=$(printf '  %s\n' \
    "GCC $("$triplet-gcc" -dumpfullversion) (Debian 12's cross compiler), with Debian's hardening" \
    "flags, against Debian's $debian_arch packages $libraries." \
    "The game uses the system's own libraries: it links SDL 2, Xlib and libpng.") \
  stage_common "$dir" "$system" \
    "SDL 2, libpng 1.6, glibc 2.34 and the C++ library of GCC 11, or newer; on Debian 12" \
    "(and systems of its age, whose package names may differ):" \
    "  sudo apt install libsdl2-2.0-0 libpng16-16"
  check_licences "$dir" "build-$target/tanvek" "$triplet-nm"
  check_licences "$dir" "build-$target/tanvek_libretro.so" "$triplet-nm"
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

# The libraries inside the Windows game, each with the Debian source package it was built from
# (scripts/mingw-deps.sh records them) and, when that was not the newest the archive listed,
# the newest.
windows_libraries() {
  local deps=build-mingw/deps/install line package upstream pc built newest
  for line in "SDL 2:libsdl2:sdl2" "libpng:libpng1.6:libpng" "zlib:zlib:zlib"; do
    IFS=: read -r name package pc <<<"$line"
    upstream=$(sed -n 's/^Version: //p' "$deps/lib/pkgconfig/$pc.pc")
    built=$(cat "$deps/stamps/$package")
    newest=$(cat "$deps/stamps/$package.newest" 2>/dev/null || true)
    printf '  %-9s %-8s from Debian'"'"'s source package %s %s' "$name" "$upstream" "$package" "$built"
    [[ -z $newest || $newest == "$built" ]] || printf ' (the newest, %s, could not be fetched)' "$newest"
    printf '\n'
  done
  printf '  %-9s %-8s the C runtime and winpthreads, Debian'"'"'s mingw-w64 %s\n' mingw-w64 \
    "$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev | sed 's/-.*//')" \
    "$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)"
  printf '  %-9s %-8s libgcc and libstdc++, Debian'"'"'s gcc-mingw-w64 %s' GCC \
    "$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix | sed 's/-.*//')" \
    "$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)"
}

package_windows() {
  scripts/windows.sh --build-only
  local name=tanvek-windows-x86_64
  local dir=$STAGE/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dir/tanvek.exe" build-mingw/tanvek.exe
  x86_64-w64-mingw32-strip --strip-unneeded -o "$dir/tanvek_libretro.dll" \
    build-mingw/tanvek_libretro.dll
  install -m 644 build-mingw/tanvek_libretro.info "$dir/tanvek_libretro.info"
  # Windows' own DLLs only: the runtimes are linked in, as in the game.
  check_core "$dir/tanvek_libretro.dll" x86_64-w64-mingw32-objdump \
    'kernel32\.dll|advapi32\.dll|user32\.dll|msvcrt\.dll'
  local src=build-mingw/deps/src sdl png zlib
  sdl=$(find "$src/libsdl2" -mindepth 1 -maxdepth 1 -type d | head -1)
  png=$(find "$src/libpng1.6" -mindepth 1 -maxdepth 1 -type d | head -1)
  zlib=$(find "$src/zlib" -mindepth 1 -maxdepth 1 -type d | head -1)
  install -m 644 "$sdl/LICENSE.txt" "$dir/SDL2-LICENSE.txt"
  # Parts of SDL under their own licences: the YUV conversion (BSD, notice required in binary
  # copies) and the rest, as Debian's copyright file of the source lists them.
  install -m 644 "$sdl/src/video/yuv2rgb/LICENSE" "$dir/SDL2-yuv2rgb-LICENSE.txt"
  install -m 644 "$sdl/debian/copyright" "$dir/SDL2-COPYRIGHT.txt"
  install -m 644 "$png/LICENSE" "$dir/libpng-LICENSE.txt"
  install -m 644 "$zlib/LICENSE" "$dir/zlib-LICENSE.txt"
  install -m 644 /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/mingw-w64-COPYRIGHT.txt"
  install -m 644 /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/GCC-runtime-COPYRIGHT.txt"
  INSIDE=$(windows_libraries) README_TEMPLATE=scripts/dist-readme-windows.txt \
    stage_common "$dir" "Windows (x86-64)" \
    "Windows 10 or 11 on x86-64 (64-bit Intel or AMD); nothing else to install: SDL 2," \
    "libpng, zlib and the C and C++ runtimes are inside tanvek.exe."
  check_licences "$dir" build-mingw/tanvek.exe x86_64-w64-mingw32-nm
  check_licences "$dir" build-mingw/tanvek_libretro.dll x86_64-w64-mingw32-nm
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

# The source of the tagged version v$VERSION as dist/tanvek-$VERSION-source.tar.gz, through
# git archive: the same tag gives the same archive.
package_source() {
  local tag=v$VERSION name=tanvek-$VERSION ref
  ref=$tag
  if ! git rev-parse -q --verify "refs/tags/$tag" >/dev/null; then
    # Not a release yet: the archive of the current commit, named so that it is not taken for
    # one.
    ref=HEAD
    name+=-g$(git rev-parse --short=12 HEAD)
    echo "dist.sh: WARNING: there is no tag $tag; the source archive is of HEAD, as $name" >&2
  fi
  # One source archive in dist/: an earlier one (of another commit) would be in the sums.
  rm -f "$DIST"/tanvek-*-source.tar.gz
  git archive --format=tar --prefix="$name/" "$ref" | gzip -9n >"$DIST/$name-source.tar.gz"
  echo "dist.sh: $name-source.tar.gz from $ref ($(git rev-parse --short=12 "$ref^{commit}"))"
}

mkdir -p "$DIST"
for target in "${targets[@]}"; do
  case $target in
    aarch64 | armhf) package_linux "$target" ;;
    windows) package_windows ;;
    source) package_source ;;
    *) echo "dist.sh: unknown target $target (known: aarch64 armhf windows source)" >&2; exit 2 ;;
  esac
done
rm -rf "$STAGE"
# The checksums of every archive there, those made before included.
(cd "$DIST" && find . -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' \) -printf '%P\n' |
  LC_ALL=C sort | xargs -r sha256sum >SHA256SUMS && sha256sum --check --quiet SHA256SUMS)
ls -l "$DIST"
cat "$DIST/SHA256SUMS"
