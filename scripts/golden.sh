#!/usr/bin/env bash
# Makes the golden runs anew: records each from its script (the runs across the tick count's
# wrap with their clock's start, and the long flight from the autopilot), replays each to write
# its frames, log and pictures. The changes show in review as changed files under tests/golden;
# look at the pictures before committing them.
#   scripts/golden.sh [BUILD-FOLDER]           (default: build, configured by scripts/test.sh)
#   scripts/golden.sh --check BUILD-FOLDER     records each scripted run again, into a scratch
#                                              folder, and fails unless every recording is its
#                                              committed run.rec byte for byte, the line
#                                              naming the program that wrote it apart (the
#                                              test golden.rerecord; nothing is built or
#                                              written)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
build=$(realpath -m "${1:-build}")
golden=tests/golden
((check)) ||
  cmake --build "$build" -j"$(nproc)" --target tanvek golden_test golden_autopilot golden_record_from

# Scripted runs whose clock starts at a tick count of its own rather than 0, just below 2^32, so
# that the count wraps during the run: in flight, and in an explosion whose picture changes at
# 0xFFFFFFE1, so that the next change falls on tick 0 (the first pass is handed the start + 1).
declare -A start_tick=([wrap-flight]=4294963296 [wrap-explosion]=4294965882)

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

# Where the recordings go: into the golden folders, or, to check them, beside them in scratch.
out=$PWD/$golden
if ((check)); then
  out=$runtime/recorded
fi
record() {  # name, command...
  local name=$1
  shift
  mkdir -p "$out/$name" "$runtime/play"
  (cd "$runtime/play" && "$@" "$out/$name/run.rec")
}
for script in "$golden"/scripts/*.txt; do
  name=$(basename "$script" .txt)
  if [ -n "${start_tick[$name]:-}" ]; then
    record "$name" "$build/tests/golden/golden_record_from" "${start_tick[$name]}" \
      "$PWD/$script"
  else
    record "$name" "$build/tanvek" --headless --script "$PWD/$script" --record
  fi
done
# The second line of a new recording names the program and version that wrote it, which the
# committed runs leave out (it changes with every version and no replay reads it).
drop_writer() { sed '2{/^# written by /d}' "$1"; }
if ((check)); then
  differ=0
  for script in "$golden"/scripts/*.txt; do
    name=$(basename "$script" .txt)
    if ! cmp -s <(drop_writer "$out/$name/run.rec") "$golden/$name/run.rec"; then
      echo "golden.sh: $golden/$name/run.rec is not what recording $script again writes:" >&2
      diff "$golden/$name/run.rec" <(drop_writer "$out/$name/run.rec") | head -n 10 >&2 || true
      differ=1
    fi
  done
  ((differ)) || echo "golden.sh: every scripted run records to its run.rec byte for byte"
  exit "$differ"
fi
# Past distance 5,000: the pilot flies, lets go, crashes and quits.
record long-flight "$build/tests/golden/golden_autopilot" 5000
for folder in "$golden"/*/; do
  [ -f "$folder/run.rec" ] || continue
  drop_writer "$folder/run.rec" >"$folder/run.rec.new" && mv "$folder/run.rec.new" "$folder/run.rec"
done

for folder in "$golden"/*/; do
  [ -f "$folder/run.rec" ] || continue
  "$build/tests/golden/golden_test" --regenerate "${folder%/}"
  "$build/tests/golden/golden_test" --pictures "${folder%/}"
done
cmake "$build" >/dev/null  # the list of runs is read when the build is configured
