#!/usr/bin/env bash
# Builds Tanvek for another Linux processor with Debian's cross compiler and runs the whole
# test suite under qemu-user, in build-TARGET/. Also checks that a long scripted headless run
# gives the same pictures and log as the native build (build/tanvek, built when missing).
#   scripts/cross.sh [--build-only] TARGET
# TARGET: aarch64 (64-bit ARM, Debian arm64) or armhf (32-bit ARM, hard float).
# --build-only: build the game and its libretro core alone, no tests (for scripts/dist.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

build_only=0
target=""
while (($#)); do
  case $1 in
    --build-only) build_only=1; shift ;;
    -*) echo "cross.sh: unknown option $1" >&2; exit 2 ;;
    *) target=$1; shift ;;
  esac
done
case $target in
  aarch64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 debian_arch=arm64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm debian_arch=armhf ;;
  *) echo "usage: cross.sh [--build-only] aarch64|armhf" >&2; exit 2 ;;
esac

scripts/deps.sh "$target"

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# Tests start the target's programs directly too (shell scripts, and tests that spawn the game
# or a probe), so the kernel must hand ARM executables to qemu: binfmt_misc must be mounted and
# Debian's qemu handler registered. Installing qemu-user-static registers it only where
# binfmt_misc was mounted at the time.
ensure_binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  [[ -e $dir/$qemu && $(cat "$dir/status" 2>/dev/null) == enabled ]] && return 0
  echo "cross.sh: registering the $qemu handler with binfmt_misc"
  [[ -e $dir/register ]] || $sudo mount -t binfmt_misc binfmt_misc "$dir" || true
  [[ $(cat "$dir/status" 2>/dev/null) == enabled ]] || echo 1 | $sudo tee "$dir/status" >/dev/null || true
  [[ -e $dir/$qemu ]] || $sudo update-binfmts --enable "$qemu" || $sudo update-binfmts --import "$qemu" || true
  if [[ ! -e $dir/$qemu ]]; then
    echo "cross.sh: cannot register $qemu with binfmt_misc; the $target tests cannot start" \
      "the target's programs (Exec format error)" >&2
    exit 1
  fi
}

# Debian's hardening flags for the target, as its packages (ours too) are built with: stack
# protector, fortified calls, a read-only relocation table bound at start. The flags are the
# same whoever builds, so the build folder's path is mapped away as dpkg-buildpackage does.
flag() {
  DEB_HOST_ARCH=$debian_arch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    DEB_BUILD_PATH=$ROOT dpkg-buildflags --get "$1"
}
hardening=(
  -DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)"
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)"
  -DCMAKE_MODULE_LINKER_FLAGS="$(flag LDFLAGS)"
)
echo "cross.sh: Debian's flags for $debian_arch: ${hardening[*]}"

build=build-$target
if ((build_only)); then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$triplet.cmake" "${hardening[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_BENCH=OFF -DTANVEK_FUZZ=OFF -DTANVEK_WERROR=ON
  cmake --build "$build" -j"$(nproc)" --target tanvek tanvek_libretro
  exit 0
fi

ensure_binfmt

# The native game, which the long headless run is compared with.
if [[ ! -x build/tanvek ]]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_WERROR=ON >/dev/null
  cmake --build build -j"$(nproc)" --target tanvek
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$triplet.cmake" "${hardening[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=ON -DTANVEK_BENCH=OFF -DTANVEK_FUZZ=OFF \
  -DTANVEK_WERROR=ON -DTANVEK_REFERENCE_EXE="$ROOT/build/tanvek"
cmake --build "$build" -j"$(nproc)"
# The results also as JUnit XML in the build folder, whose counts scripts/test.sh reports.
rm -f "$ROOT/$build/ctest-results.xml"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$(nproc)" \
  --output-junit "$ROOT/$build/ctest-results.xml")
