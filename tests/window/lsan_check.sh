#!/usr/bin/env bash
# The window tests' leak suppressions keep SDL's start-up quiet under a real X server, and still
# report a leak that our own code makes through SDL.
# Usage: lsan_check.sh LSAN_PROBE SUPPRESSIONS
set -euo pipefail
probe=$1
supp=$2
# shellcheck source=window_lib.sh
source "$(dirname "$0")/window_lib.sh"
make_work
start_xvfb
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
"$probe" start 2>"$WORK/start.err" || fail "SDL's start-up alone is reported: $(cat "$WORK/start.err")"
if "$probe" leak 2>"$WORK/leak.err"; then
  fail "a surface leaked through SDL is not reported"
fi
grep -q "lsan_probe.cpp" "$WORK/leak.err" || fail "the report does not point at the leak: $(cat "$WORK/leak.err")"
echo "ok"
