# shellcheck shell=bash
# Debian source packages, fetched with `apt-get source` through a private apt configuration, so
# that the machine's own apt set-up is left as it is: its deb-src entries are the deb-src twins
# of the machine's own deb entries (each one-line `deb` entry, and each deb822 stanza whose
# Types hold deb), written at run time into a folder of the caller's.
#
#   source scripts/lib/debian_source.sh
#   debian_source APT_DIR PACKAGE FOLDER [VERSION]
#
# unpacks PACKAGE into FOLDER (made anew) and writes the newest version the archive lists into
# FOLDER.newest. VERSION (for example the one installed) is tried first when given; otherwise,
# or when its files cannot be had, the versions listed, newest first: an archive may list a
# version whose files it does not serve (a security update), and then the one before it is
# taken, with a warning. The source lists are read anew once per run of the calling script.
# Messages start with the calling script's name; on failure it returns 1.

debian_source_who() { basename "$0"; }

# The apt options that point apt at the private configuration in APT_DIR.
debian_source_options() {
  local apt_dir=$1
  DEBIAN_SOURCE_OPTIONS=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
    -o "DPkg::Lock::Timeout=600"
    # apt hands downloads to its own unprivileged user, who cannot write into the caller's folder.
    -o "APT::Sandbox::User=$(id -un)"
  )
}

# Writes the deb-src twins of the machine's sources into APT_DIR and reads their lists, once per
# run of the calling script ($$ is the script's, also inside a command substitution).
debian_source_prepare() {
  local apt_dir=$1
  [[ $(cat "$apt_dir/prepared" 2>/dev/null) == "$$" ]] && return 0
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$file" >>"$apt_dir/sources.list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    # Only the stanzas whose Types hold deb, each with Types: deb-src; the others are left out.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
      "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
  done
  debian_source_options "$apt_dir"
  # A source without deb-src indexes makes update complain; what matters is that the package
  # can be fetched, which is checked when it is.
  apt-get "${DEBIAN_SOURCE_OPTIONS[@]}" -qq update >"$apt_dir/update.log" 2>&1 ||
    echo "$(debian_source_who): apt-get update reported errors (see $apt_dir/update.log)" >&2
  echo "$$" >"$apt_dir/prepared"
}

debian_source() {
  local apt_dir=$1 package=$2 folder=$3 wanted=${4:-}
  local who
  who=$(debian_source_who)
  debian_source_prepare "$apt_dir"
  debian_source_options "$apt_dir"
  local listed
  listed=$(apt-cache "${DEBIAN_SOURCE_OPTIONS[@]}" showsrc "$package" 2>/dev/null |
    sed -nE 's/^Version: //p' | sort -urV)
  if [[ -z $listed ]]; then
    echo "$who: the archive lists no source package $package (are there deb entries in" \
      "/etc/apt/sources.list or /etc/apt/sources.list.d/?)" >&2
    return 1
  fi
  local newest
  newest=$(head -n 1 <<<"$listed")
  local downloads=$apt_dir/downloads/$package log=$apt_dir/$package.log version
  for version in $wanted $(grep -vxF -e "$wanted" <<<"$listed"); do
    rm -rf "$downloads" && mkdir -p "$downloads"
    if ! (cd "$downloads" && apt-get "${DEBIAN_SOURCE_OPTIONS[@]}" -qq --download-only \
      source "$package=$version") >"$log" 2>&1; then
      echo "$who: $package $version cannot be fetched; trying the next one listed" >&2
      continue
    fi
    local dsc
    dsc=$(find "$downloads" -maxdepth 1 -name '*.dsc' | head -n 1)
    [[ -n $dsc ]] || { echo "$who: apt-get fetched no .dsc for $package $version" >&2; return 1; }
    # dpkg-source unpacks into a folder that must not exist yet. apt has checked every file
    # against the archive's signed lists; dpkg-source's complaint that it has no key for the
    # uploader's own signature is kept out of the caller's output.
    rm -rf "$folder"
    mkdir -p "$(dirname "$folder")"
    if ! dpkg-source --no-copy -x "$dsc" "$folder" >"$log" 2>&1; then
      cat "$log" >&2
      echo "$who: cannot unpack $dsc into $folder" >&2
      return 1
    fi
    echo "$newest" >"$folder.newest"
    if [[ $version != "$newest" && $version != "$wanted" ]]; then
      echo "$who: WARNING: $package is built from $version, not the newest, $newest," \
        "whose files could not be fetched" >&2
    fi
    return 0
  done
  cat "$log" >&2
  echo "$who: apt-get source $package failed for every version listed ($(tr '\n' ' ' <<<"$listed"))" >&2
  return 1
}

# The Debian version a source folder was unpacked from (its debian/changelog's first entry).
debian_source_version() { sed -nE '1s/^[^ ]+ \(([^)]+)\).*/\1/p' "$1/debian/changelog"; }
