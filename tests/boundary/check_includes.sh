#!/usr/bin/env bash
# The boundary to the host, as the includes show it: only the platform's host and driver (window,
# page, libretro core) folders may include SDL, libpng, POSIX, Windows or Emscripten headers; the
# platform's core and everything outside the platform include none of them. Outside the platform
# the compiler sees only the platform's public headers (platform/api/), so the one way past it
# left is a relative include that climbs out of its folder (#include "../platform/core/..."):
# none may.
#   check_includes.sh SOURCE-FOLDER     (the project's src/)
set -uo pipefail
src=${1:?usage: check_includes.sh SOURCE-FOLDER}
cd "$src" || exit 2

# Headers of the host or of the libraries the platform wraps.
host='SDL|SDL2/|png\.h|pngconf\.h|zlib\.h|unistd\.h|fcntl\.h|sys/|dirent\.h|pwd\.h|grp\.h|poll\.h|dlfcn\.h|pthread\.h|termios\.h|syslog\.h|spawn\.h|arpa/|netinet/|net/|windows\.h|winsock|ws2tcpip\.h|shlobj\.h|shellapi\.h|direct\.h|io\.h|process\.h|emscripten'
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($host)"

status=0
while IFS= read -r hit; do
  case $hit in
    platform/host/* | platform/sdl/* | platform/web/* | platform/libretro/*) ;;
    *)
      echo "host header outside the platform's host and driver folders: $hit"
      status=1
      ;;
  esac
done < <(grep -rnE "$pattern" --include='*.cpp' --include='*.h' --include='*.c' . | sed 's|^\./||')

while IFS= read -r hit; do
  echo "outside the platform, an include climbs out of its folder: $hit"
  status=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' \
  --include='*.cpp' --include='*.h' app display game gfx log)

((status == 0)) && echo "the boundary holds"
exit "$status"
