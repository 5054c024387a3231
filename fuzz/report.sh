#!/usr/bin/env bash
# Runs each fuzz target for a fixed time over a fresh copy of its seeds and prints the coverage
# it reached (edges, libFuzzer's "cov") and how many inputs it ran.
#
#   fuzz/report.sh [BUILD_DIR] [SECONDS]     (defaults: build-asan, 30)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-asan}
seconds=${2:-30}
fuzz=$build/fuzz
[[ -x $fuzz/fuzz_load_bitmap ]] || {
  echo "no fuzz targets in $fuzz: build the sanitizer configuration first (scripts/test.sh)" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-fuzz-report.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '%-18s %8s %8s %10s %8s\n' target seconds edges runs runs/s
for target in load_bitmap bitmap_vs_sdl script host_options instance_message; do
  seeds=$here/seeds/$target
  [[ $target == load_bitmap || $target == bitmap_vs_sdl ]] && seeds=$fuzz/seeds/load_bitmap
  dict=()
  [[ -f $here/$target.dict ]] && dict=(-dict="$here/$target.dict")
  [[ -x $fuzz/fuzz_$target ]] || {
    echo "no $fuzz/fuzz_$target" >&2
    exit 1
  }
  mkdir -p "$work/$target"
  find "$seeds" -maxdepth 1 -type f ! -name .stamp -exec cp {} "$work/$target/" \;
  "$fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=5 "${dict[@]}" \
    -artifact_prefix="$work/" "$work/$target" >"$work/$target.log" 2>&1 || {
    echo "fuzz_$target stopped on a finding; see its log:" >&2
    tail -n 30 "$work/$target.log" >&2
    exit 1
  }
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1)
  runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$done_line")
  edges=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$done_line")
  printf '%-18s %8s %8s %10s %8s\n' "$target" "$seconds" "$edges" "$runs" "$((runs / seconds))"
done
