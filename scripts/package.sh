#!/usr/bin/env bash
# Builds the Debian package of this tree with dpkg-buildpackage (debhelper, CMake):
#   scripts/package.sh [OUTDIR]      (default: build-deb)
# The tree's files (tracked ones and new ones not ignored, as they are in the work tree) are
# copied to OUTDIR/src and built there, so that nothing is written next to the tree; the
# package, OUTDIR/tanvek_<version>_<arch>.deb, and its .buildinfo and .changes land in OUTDIR.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/src" "$out"/tanvek_* "$out"/tanvek-dbgsym_*
mkdir "$out/src"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [[ -e $file || -L $file ]] && printf '%s\0' "$file"
    done |
    tar --null --files-from=- -cf - | tar -xf - -C "$out/src"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$out/src"
fi

(cd "$out/src" && dpkg-buildpackage --build=binary --no-sign -jauto)
rm -rf "$out/src"
ls "$out"/tanvek_*.deb
