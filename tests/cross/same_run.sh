#!/usr/bin/env bash
# One headless run of several games, played by two builds of the game from the same input
# script: every screenshot the script takes, the one taken at exit and log.txt must be the same,
# byte for byte. A cross build is checked this way against the native one.
#   same_run.sh REFERENCE_TANVEK TANVEK SCRIPT
set -uo pipefail

REFERENCE=$(realpath "$1")
TANVEK=$(realpath "$2")
SCRIPT=$(realpath "$3")
# The script takes a screenshot every 500 ms of its 60 s: 120 pictures, and one at exit.
EXPECTED_PICTURES=121

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-same-run.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Plays the script with executable $1 in folder $WORK/$2.
play() {
  local exe=$1 dir=$WORK/$2
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  (cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" exec "$exe" --headless --script "$SCRIPT" \
    --screenshot last.png >"$WORK/$2.out" 2>&1)
  local code=$?
  ((code == 0)) || { cat "$WORK/$2.out" >&2; fail "$exe ended with exit code $code"; }
  rm -rf "$dir/runtime"
}

play "$REFERENCE" reference
play "$TANVEK" target

pictures=$(find "$WORK/reference" -name '*.png' | wc -l)
((pictures == EXPECTED_PICTURES)) ||
  fail "the reference wrote $pictures pictures, expected $EXPECTED_PICTURES"
[[ $(tail -c 17 "$WORK/reference/log.txt") == "Main loop stopped" ]] ||
  fail "the reference's log.txt does not end as a clean stop does"

listing() { (cd "$WORK/$1" && find . -type f | sort); }
if ! listing_diff=$(diff <(listing reference) <(listing target)); then
  head -n 20 <<<"$listing_diff" >&2
  fail "the two runs wrote different files"
fi
differ=0
while read -r file; do
  if ! cmp -s "$WORK/reference/$file" "$WORK/target/$file"; then
    echo "differs: $file" >&2
    differ=$((differ + 1))
  fi
done < <(cd "$WORK/reference" && find . -type f | sort)
((differ == 0)) || fail "$differ of the files differ"
echo "PASS: $pictures pictures and log.txt identical"
