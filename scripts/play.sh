#!/usr/bin/env bash
# Builds Tanvek and starts it. Host options (see docs/options.md) are passed on to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=OFF -DTANVEK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tanvek
exec build/tanvek "$@"
