#!/usr/bin/env bash
# Fails unless the unpacked archive folder DIR holds the licence of everything its game binary
# contains. What the binary contains is read from BINARY (the same build before stripping,
# whose symbol table still names its parts) with NM: the symbols each bundled library defines
# only when it is linked in, not merely called in a shared library. Each part found must have
# its notice, known by a phrase of it, in the file named for it.
#   check_licences.sh DIR BINARY NM
set -uo pipefail
dir=$1 binary=$2 nm=$3

[[ -d $dir ]] || { echo "check_licences.sh: no folder $dir" >&2; exit 2; }
symbols=$("$nm" --defined-only "$binary" 2>/dev/null) ||
  { echo "check_licences.sh: $nm cannot read $binary" >&2; exit 2; }
[[ -n $symbols ]] || { echo "check_licences.sh: $binary has no symbols (stripped?)" >&2; exit 2; }

# part ; how it is found: an extended regular expression for a symbol it defines, "always", or
# "file NAME" in the folder ; the file that must hold its notice ; a phrase of the notice.
# (SDL_VideoInit, not SDL_Init: the Linux game defines SDL's entry points itself, passing each
# call on to the library it opens.)
parts=(
  "the game;always;LICENSE.txt;Copyright (c) 2026 The Tanvek developers"
  "the glyphs of font.bmp (Terminus Font);file font.bmp;font-LICENSE.txt;SIL OPEN FONT LICENSE Version 1.1"
  "SDL 2;SDL_VideoInit$;SDL2-LICENSE.txt;Sam Lantinga"
  "SDL 2's YUV conversion (yuv2rgb);yuv420_rgb;SDL2-yuv2rgb-LICENSE.txt;Adrien Descamps"
  "SDL 2's software YUV texture;SDL_SW_CreateYUVTexture$;SDL2-COPYRIGHT.txt;Erik Corry"
  "SDL 2's own qsort;qsort_(non)?aligned$;SDL2-COPYRIGHT.txt;Gareth McCaughan"
  "SDL 2's own maths library (fdlibm);SDL_uclibc_;SDL2-COPYRIGHT.txt;Developed at SunPro"
  "SDL 2's HIDAPI;PLATFORM_hid_;SDL2-COPYRIGHT.txt;Alan Ott"
  "libpng;png_create_read_struct$;libpng-LICENSE.txt;PNG Reference Library License"
  "zlib;(inflate|deflate)$;zlib-LICENSE.txt;Jean-loup Gailly"
  "the mingw-w64 runtime;__mingw_;mingw-w64-COPYRIGHT.txt;Files: mingw-w64-crt/"
  "winpthreads;pthread_mutex_lock$;mingw-w64-COPYRIGHT.txt;Files: mingw-w64-libraries/winpthreads/"
  "the GCC runtime (libgcc, libstdc++);(__gxx_personality_(v0|seh0)|__cxa_begin_catch)$;GCC-runtime-COPYRIGHT.txt;GCC RUNTIME LIBRARY EXCEPTION"
)

missing=0
for entry in "${parts[@]}"; do
  IFS=';' read -r name test file phrase <<<"$entry"
  case $test in
    always) found=1 ;;
    "file "*) if [[ -e $dir/${test#file } ]]; then found=1; else found=0; fi ;;
    *) if grep -qE " [A-Za-z] _?($test)" <<<"$symbols"; then found=1; else found=0; fi ;;
  esac
  ((found)) || continue
  if grep -qF -- "$phrase" "$dir/$file" 2>/dev/null; then
    printf '  %-40s %s\n' "$name" "$file"
  else
    printf '  %-40s MISSING: no %s with "%s"\n' "$name" "$file" "$phrase"
    missing=1
  fi
done
if ((missing)); then
  echo "check_licences.sh: $dir lacks the licence of a part of $(basename "$binary")" >&2
  exit 1
fi
