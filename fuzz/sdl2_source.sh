#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of SDL2 (the version installed, when the archive
# still has it) for the fuzz configuration, which builds it with the sanitizers and coverage.
#
#   sdl2_source.sh WORK SOURCE_DIR
#
# Everything stays in WORK: apt's lists and caches for the private apt configuration of
# scripts/lib/debian_source.sh, and the downloaded files. The system's apt state is not touched.
set -euo pipefail
work=$1
source_dir=$2
# shellcheck source=../scripts/lib/debian_source.sh
source "$(dirname "$0")/../scripts/lib/debian_source.sh"

arch=$(dpkg --print-architecture)
installed=$(dpkg-query -W -f='${source:Version}' "libsdl2-dev:$arch" 2>/dev/null || true)
mkdir -p "$work"
if ! debian_source "$work/apt" libsdl2 "$source_dir" "$installed"; then
  echo "sdl2_source.sh: configure with -DTANVEK_FUZZ_SDL_FROM_SOURCE=OFF to fuzz against the" \
    "installed SDL2 instead" >&2
  exit 1
fi
echo "sdl2_source.sh: libsdl2 $(debian_source_version "$source_dir") unpacked into $source_dir"
