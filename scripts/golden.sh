#!/usr/bin/env bash
# Makes the golden runs anew: records each from its script (the runs across the tick count's
# wrap with their clock's start, and the long flight from the autopilot), replays each to write
# its frames, log and pictures. The changes show in review as changed files under tests/golden;
# look at the pictures before committing them.
#   scripts/golden.sh [BUILD-FOLDER]   (default: build, configured by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
golden=tests/golden
cmake --build "$build" -j"$(nproc)" --target tanvek golden_test golden_autopilot golden_record_from

# Scripted runs whose clock starts at a tick count of its own rather than 0, just below 2^32, so
# that the count wraps during the run: in flight, and in an explosion whose picture changes at
# 0xFFFFFFE1, so that the next change falls on tick 0 (the first pass is handed the start + 1).
declare -A start_tick=([wrap-flight]=4294963296 [wrap-explosion]=4294965882)

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

record() {  # name, command...
  local name=$1
  shift
  mkdir -p "$golden/$name"
  (cd "$runtime" && "$@" "$OLDPWD/$golden/$name/run.rec")
}
for script in "$golden"/scripts/*.txt; do
  name=$(basename "$script" .txt)
  if [ -n "${start_tick[$name]:-}" ]; then
    record "$name" "$PWD/$build/tests/golden/golden_record_from" "${start_tick[$name]}" \
      "$PWD/$script"
  else
    record "$name" "$PWD/$build/tanvek" --headless --script "$PWD/$script" --record
  fi
done
# Past distance 5,000: the pilot flies, lets go, crashes and quits.
record long-flight "$PWD/$build/tests/golden/golden_autopilot" 5000

for folder in "$golden"/*/; do
  [ -f "$folder/run.rec" ] || continue
  "$build/tests/golden/golden_test" --regenerate "${folder%/}"
  "$build/tests/golden/golden_test" --pictures "${folder%/}"
done
cmake "$build" >/dev/null  # the list of runs is read when the build is configured
