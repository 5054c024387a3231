#!/usr/bin/env bash
# Builds the libraries the Windows build needs and Debian does not package for mingw-w64
# (zlib, libpng, SDL2, GoogleTest), as static libraries, from Debian's own sources:
#   scripts/mingw-deps.sh [BUILD-FOLDER]     (default: build-mingw)
# Everything lands in BUILD-FOLDER/deps/: the unpacked sources in src/, their builds in
# build/, the installed headers, libraries and pkg-config files in install/. A library already
# built is reused (install/stamps/ names the source version each was built from); nothing is
# fetched then.
#
# zlib, libpng and SDL2 come from `apt-get source`, through the private apt configuration of
# scripts/lib/debian_source.sh under deps/apt/. GoogleTest is built from /usr/src/googletest,
# which Debian's googletest package ships as source.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/debian_source.sh
source scripts/lib/debian_source.sh

BUILD=$(realpath -m "${1:-build-mingw}")
DEPS=$BUILD/deps
PREFIX=$DEPS/install
HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
CXX=$HOST-g++-posix
jobs=$(nproc)

# Runs a build step with its output in LOG, shown when the step fails.
quietly() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "mingw-deps.sh: failed: $* (the whole output is in $log)" >&2
    exit 1
  fi
}

mkdir -p "$DEPS/src" "$DEPS/build" "$PREFIX/stamps" "$PREFIX/lib/pkgconfig" "$PREFIX/include"

# Source packages and the stamp each leaves when built.
SOURCES=(zlib libpng1.6 libsdl2)
built() { [[ -f $PREFIX/stamps/$1 ]]; }

# Unpacks Debian's source package PACKAGE into deps/src/PACKAGE/source (the one folder in
# deps/src/PACKAGE, where scripts/dist.sh finds the licences) and prints that folder.
fetch_source() {
  local package=$1
  rm -rf "${DEPS:?}/src/$package"
  debian_source "$DEPS/apt" "$package" "$DEPS/src/$package/source" >&2 || exit 1
  echo "$DEPS/src/$package/source"
}

build_zlib() {
  local src
  src=$(fetch_source zlib)
  # The library's own files, compiled as its makefiles do (Debian's source leaves out the
  # win32 folder, so no makefile of its own builds it for Windows).
  local out=$DEPS/build/zlib file objects=()
  rm -rf "$out" && mkdir -p "$out"
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
    "$CC" -O2 -D_LARGEFILE64_SOURCE=1 -c "$src/$file.c" -o "$out/$file.o" &
    objects+=("$out/$file.o")
  done
  wait
  rm -f "$PREFIX/lib/libz.a"
  "$HOST-ar" rcs "$PREFIX/lib/libz.a" "${objects[@]}"
  install -m 644 "$src/zlib.h" "$src/zconf.h" "$PREFIX/include/"
  local version
  version=$(sed -nE 's/^#define ZLIB_VERSION "([^"]+)".*/\1/p' "$src/zlib.h")
  cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
  debian_source_version "$src" >"$PREFIX/stamps/zlib"
  cp "$DEPS/src/zlib/source.newest" "$PREFIX/stamps/zlib.newest"
}

build_libpng() {
  local src out=$DEPS/build/libpng log=$DEPS/build/libpng.log
  src=$(fetch_source libpng1.6)
  rm -rf "$out" "$log" && mkdir -p "$out"
  (cd "$out" && quietly "$log" "$src/configure" --host="$HOST" --prefix="$PREFIX" \
    --disable-shared --enable-static --disable-tools CC="$CC" CPPFLAGS="-I$PREFIX/include" \
    LDFLAGS="-L$PREFIX/lib" PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig")
  quietly "$log" make -C "$out" -j"$jobs"
  quietly "$log" make -C "$out" install
  debian_source_version "$src" >"$PREFIX/stamps/libpng1.6"
  cp "$DEPS/src/libpng1.6/source.newest" "$PREFIX/stamps/libpng1.6.newest"
}

# CMake settings for building a library with the mingw-w64 compilers into the prefix.
cmake_for_mingw=(
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_RC_COMPILER="$HOST-windres"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
)

build_sdl2() {
  local src out=$DEPS/build/sdl2 log=$DEPS/build/sdl2.log
  src=$(fetch_source libsdl2)
  rm -rf "$out" "$log"
  # Only what the game uses: video, events and timers. Static, and without SDL2main: the game
  # has its own entry point and chooses its own subsystem.
  quietly "$log" cmake -S "$src" -B "$out" "${cmake_for_mingw[@]}" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
  quietly "$log" cmake --build "$out" -j"$jobs"
  quietly "$log" cmake --install "$out"
  # sdl2.pc names SDL2main and -mwindows for programs that let SDL own WinMain; ours link the
  # library alone, and each program picks its subsystem.
  sed -i -E '/^Libs/{ s/$/ /; :a; s/ (-lmingw32|-lSDL2main|-mwindows) / /; ta; s/ +$//; }' \
    "$PREFIX/lib/pkgconfig/sdl2.pc"
  debian_source_version "$src" >"$PREFIX/stamps/libsdl2"
  cp "$DEPS/src/libsdl2/source.newest" "$PREFIX/stamps/libsdl2.newest"
}

build_googletest() {
  local out=$DEPS/build/googletest log=$DEPS/build/googletest.log
  rm -rf "$out" "$log"
  quietly "$log" cmake -S /usr/src/googletest -B "$out" "${cmake_for_mingw[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  quietly "$log" cmake --build "$out" -j"$jobs"
  quietly "$log" cmake --install "$out"
  dpkg-query -W -f='${Version}\n' googletest >"$PREFIX/stamps/googletest"
}

for package in "${SOURCES[@]}"; do
  if built "$package"; then continue; fi
  echo "mingw-deps.sh: building $package for $HOST"
  case $package in
    zlib) build_zlib ;;
    libpng1.6) build_libpng ;;
    libsdl2) build_sdl2 ;;
  esac
done
# GoogleTest is rebuilt when Debian's googletest package has moved on.
if [[ $(cat "$PREFIX/stamps/googletest" 2>/dev/null) != "$(dpkg-query -W -f='${Version}' googletest)" ]]; then
  echo "mingw-deps.sh: building googletest for $HOST"
  build_googletest
fi

# What went into the Windows game, whether built now or before (scripts/dist.sh puts the same
# in the archive's read-me): each source package's version, and the newest the archive listed
# when that one could not be had.
for package in "${SOURCES[@]}"; do
  line="mingw-deps.sh: $package $(cat "$PREFIX/stamps/$package")"
  newest=$(cat "$PREFIX/stamps/$package.newest" 2>/dev/null || true)
  if [[ -n $newest && $newest != "$(cat "$PREFIX/stamps/$package")" ]]; then
    line+=" (not the newest, $newest, which could not be fetched)"
  fi
  echo "$line"
done
