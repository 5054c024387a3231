#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of SDL2 (the version installed, when the archive
# still has it) for the fuzz configuration, which builds it with the sanitizers and coverage.
#
#   sdl2_source.sh WORK SOURCE_DIR
#
# Everything stays in WORK: apt's lists and caches for a set of deb-src entries made from this
# machine's own apt sources, and the downloaded files. The system's apt state is not touched.
set -euo pipefail
work=$1
source_dir=$2
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"

# deb-src twins of the machine's deb entries, one-line and deb822 forms alike.
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $list ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [[ -f $sources ]] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# apt hands downloads to its own unprivileged user, who cannot write into a root-owned folder.
if [[ $(id -u) -eq 0 ]]; then apt_options+=(-o APT::Sandbox::User=root); fi

fail() {
  echo "sdl2_source.sh: $*" >&2
  echo "sdl2_source.sh: configure with -DTANVEK_FUZZ_SDL_FROM_SOURCE=OFF to fuzz against the" \
    "installed SDL2 instead" >&2
  exit 1
}

apt-get "${apt_options[@]}" -qq update || fail "cannot read the source lists of Debian's archive"

arch=$(dpkg --print-architecture)
version=$(dpkg-query -W -f='${source:Version}' "libsdl2-dev:$arch" 2>/dev/null || true)
cd "$work"
if [[ -z $version ]] || ! apt-get "${apt_options[@]}" -qq --download-only source "libsdl2=$version"; then
  echo "sdl2_source.sh: libsdl2 ${version:-(not installed)} is not in the archive; taking its newest" >&2
  apt-get "${apt_options[@]}" -qq --download-only source libsdl2 || fail "cannot fetch libsdl2's source"
fi
# The one just fetched: the newest, should an earlier run have left another.
dsc=$(find . -maxdepth 1 -name 'libsdl2_*.dsc' -printf '%T@ %f\n' | sort -rn | head -n 1 | cut -d' ' -f2)
[[ -n $dsc ]] || fail "apt-get fetched no libsdl2_*.dsc"
# dpkg-source unpacks into a folder that must not exist yet.
rm -rf "$source_dir"
# apt has checked every file against the archive's signed lists; dpkg-source's complaint that
# it has no key for the uploader's own signature is kept out of the build's output.
dpkg-source --no-copy -x "$dsc" "$source_dir" >"$work/dpkg-source.log" 2>&1 ||
  fail "cannot unpack $dsc: $(cat "$work/dpkg-source.log")"
echo "sdl2_source.sh: $dsc unpacked into $source_dir"
