#!/usr/bin/env bash
# Builds Tanvek twice, normally (GCC) and with AddressSanitizer and UndefinedBehaviorSanitizer
# (Clang, which also builds the fuzz targets), and runs the whole test suite in both; then the
# same for every cross target (scripts/cross.sh: aarch64 and armhf under qemu-user), for
# Windows (scripts/windows.sh: mingw-w64, under Wine) and the browser build's tests
# (scripts/web.sh --test); then makes and checks the downloads (scripts/dist.sh); last, builds the
# Debian package and tests it installed.
#   scripts/test.sh [--native]
# --native: the two native builds only, for quick work.
set -euo pipefail
cd "$(dirname "$0")/.."

cross_targets=(aarch64 armhf)
windows=1
web=1
case ${1:-} in
  "") ;;
  --native) cross_targets=() windows=0 web=0 ;;
  *) echo "usage: test.sh [--native]" >&2; exit 2 ;;
esac

scripts/deps.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=ON -DTANVEK_BENCH=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs")

CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DTANVEK_SANITIZE=ON -DTANVEK_FUZZ=ON -DTANVEK_TESTS=ON -DTANVEK_BENCH=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure --no-tests=error -j"$jobs")

for target in "${cross_targets[@]}"; do
  scripts/cross.sh "$target"
done
if ((windows)); then
  scripts/windows.sh
fi

# The browser build: the golden runs under node, the page in Chromium (scripts/web.sh).
if ((web)); then
  scripts/web.sh --test
fi

# The downloads, from the builds above: each archive's licences against what its game
# contains, the ARM games' hardening, and each game started from its unpacked archive.
if ((${#cross_targets[@]} && windows)); then
  scripts/dist.sh
fi

# The Debian package: built, checked by lintian, installed, played and removed.
tests/package/package_test.sh build/tanvek
