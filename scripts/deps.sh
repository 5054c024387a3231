#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Tanvek need, when missing.
#   scripts/deps.sh [TARGET...]
# Each TARGET (aarch64, armhf) adds its cross compiler, qemu-user and the target's own
# libraries, from Debian's multiarch packages; web adds what the browser build needs; mingw adds
# the mingw-w64 cross compiler, Wine, and what scripts/mingw-deps.sh needs to fetch and build the
# target's libraries.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xdotool x11-utils imagemagick python3 python3-pil console-setup-linux libx11-dev libxtst-dev bc
  dpkg-dev debhelper lintian desktop-file-utils appstream appstream-util man-db groff-base
  bsdextrautils
  retroarch-dev retroarch
  openbox
  ffmpeg xdg-utils shared-mime-info libfile-mimeinfo-perl
)

foreign=()
for target in "$@"; do
  case $target in
    web)
      # The browser build (scripts/web.sh): Debian's Emscripten, dpkg-source for Debian's source
      # packages, Chromium for the page's tests, and node with npm for them.
      packages+=(emscripten dpkg-dev xz-utils chromium nodejs)
      command -v npm >/dev/null || packages+=(npm)
      continue
      ;;
    aarch64) arch=arm64 triplet=aarch64-linux-gnu ;;
    armhf) arch=armhf triplet=arm-linux-gnueabihf ;;
    mingw)
      packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 dpkg-dev zip)
      continue
      ;;
    *) echo "deps.sh: unknown target $target" >&2; exit 2 ;;
  esac
  foreign+=("$arch")
  # devscripts: hardening-check, which scripts/dist.sh runs on the ARM games.
  packages+=("g++-$triplet" qemu-user-static binfmt-support devscripts)
  for p in libsdl2-dev libpng-dev libgtest-dev libgmock-dev libx11-dev; do
    packages+=("$p:$arch")
  done
done

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
for arch in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Another apt or dpkg at work (an unattended upgrade, a script beside this one) holds the lock:
# wait for it, up to ten minutes, rather than fail at once.
apt_get=(apt-get -o DPkg::Lock::Timeout=600)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo "${apt_get[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo "${apt_get[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
