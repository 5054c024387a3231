#!/usr/bin/env bash
# Headless start: from exec to the end of a run whose script closes the window at once (the
# game starts, loads its pictures, draws and presents its first frame, and stops), beside
# /bin/true, median of many runs of each, side by side.
#   scripts/bench_start.sh [--runs N] [TANVEK...]   (default: build/tanvek)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=101
if [[ ${1:-} == --runs ]]; then runs=$2; shift 2; fi
[ $# -gt 0 ] || set -- build/tanvek
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
echo "0 close" >"$work/close.txt"
python3 - "$work" "$runs" /bin/true "$@" <<'PY'
import os, statistics, subprocess, sys, time
work, runs, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "run"))
times = {p: [] for p in programs}
for _ in range(runs):
    for p in programs:
        command = [p] if p == "/bin/true" else [os.path.realpath(p), "--headless", "--script", "close.txt"]
        start = time.perf_counter()
        subprocess.run(command, cwd=work, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[p].append((time.perf_counter() - start) * 1000)
floor = statistics.median(times["/bin/true"])
for p in programs:
    m = statistics.median(times[p])
    print(f"{p}: {m:.2f} ms median over {runs} runs ({m / floor:.1f} x /bin/true)")
PY
