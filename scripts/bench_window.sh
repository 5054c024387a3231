#!/usr/bin/env bash
# Measures the window driver under a private X server: the CPU the game takes while playing and
# in the menu, the X server's share, and the simulation steps per second, at scales 1, 4 and 8
# and full screen. Several executables are measured side by side, run after run in turn, and
# each figure is the median of the runs; a second executable gets its ratio to the first.
#   scripts/bench_window.sh [--seconds S] [--runs R] [--screen WxH] [--only "CONFIG..."]
#                           [TANVEK...]
# CONFIG: 1, 4, 8 (a window at that scale) or full (--fullscreen); default all four.
# Playing: the stylus held over "New Game" for 0.1 s, lifted for 0.1 s, and again: a press on
# the menu starts a game, in flight the helicopter climbs and sinks in turn. Its CPU is the
# game's own count over the stretches where steps come (TANVEK_STATS: step_cpu_ms over
# step_ms_total), so the crashes and menus in between do not count. Menu: the start-up menu
# left alone. Goals: while playing at most 3 % of a core at scale 4 and at least 140 steps
# per second; in the menu at most 1 % at scale 4.
# With --peers, each configuration is measured beside the least SDL2 programs that do the same
# (bench/peers/peer_window.c): playing beside one that repaints its whole window 60 times a
# second, the menu beside an idle window, both at the same scale (full screen: as large as the
# screen), with the process's whole CPU from /proc for all of them and each one's ratio to its
# peer. Goals: playing at most 0.5 x the peer, the menu at most 0.25 % of a core.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

seconds=8
runs=3
screen=3840x2160
configs=(1 4 8 full)
peers=0
exes=()
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --only) read -ra configs <<<"$2"; shift 2 ;;
    --peers) peers=1; shift ;;
    -*) echo "bench_window.sh: unknown option $1" >&2; exit 2 ;;
    *) exes+=("$(realpath "$1")"); shift ;;
  esac
done
if ((${#exes[@]} == 0)); then
  if [[ ! -x $ROOT/build/tanvek ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
    cmake --build build -j"$(nproc)" --target tanvek >/dev/null || exit 1
  fi
  exes=("$ROOT/build/tanvek")
fi

# shellcheck source=lib/game_window.sh
source "$ROOT/scripts/lib/game_window.sh"
make_work
start_xvfb "${screen}x24"
ticks_per_second=$(getconf CLK_TCK)

# CPU ticks (user + system) of process $1.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The value of key $2 in stats file $1.
stat_value() { sed -n "s/^$2=//p" "$1"; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
percent() { echo "scale=2; 100 * $1 / $ticks_per_second / $2" | bc; }
now() { date +%s.%N; }

PEER=$ROOT/build/bench/bench_peer_window
if ((peers)) && [[ ! -x $PEER ]]; then
  cmake -S . -B build -DTANVEK_BENCH=ON >/dev/null || exit 1
  cmake --build build -j4 --target bench_peer_window >/dev/null || exit 1
fi

# The peer's CPU for configuration $1 and state $2 over the same time: sets R_CPU.
measure_peer() {
  local mode=60hz peer_scale=$1
  [[ $2 == menu ]] && mode=idle
  [[ $1 == full ]] && peer_scale=0
  "$PEER" "$mode" "$peer_scale" 2>"$WORK/peer.err" &
  local pid=$!
  CHILD_PIDS="${CHILD_PIDS:-} $pid"
  timeout 20 xdotool search --sync --onlyvisible --name '^Peer$' >/dev/null 2>&1 ||
    fail "no peer window appeared"
  sleep 1
  local start_ticks start_time
  start_ticks=$(cpu_ticks "$pid")
  start_time=$(now)
  sleep "$seconds"
  R_CPU=$(percent "($(cpu_ticks "$pid") - $start_ticks)" "$(echo "$(now) - $start_time" | bc)")
  kill -TERM "$pid"
  wait "$pid"
}

# The game's arguments for a configuration.
config_args() { if [[ $1 == full ]]; then echo --fullscreen; else echo --scale "$1"; fi; }

# One measurement: executable $1, configuration $2, state $3 (play or menu). Sets R_CPU,
# R_XCPU (the X server's CPU over the same time), R_PCPU (the process's whole CPU from /proc),
# R_STEPS and R_LATE (play only).
measure() {
  local exe=$1 config=$2 state=$3 name="run$((++RUN))"
  local stats="$WORK/$name.stats"
  # shellcheck disable=SC2046  # the arguments split on purpose
  TANVEK=$exe TANVEK_STATS=$stats start_game "$name" $(config_args "$config")
  wait_window
  sleep 1 # let it show and settle (full screen, first frames)
  wait_window
  local scale=$(((WW / 320) < (WH / 240) ? WW / 320 : WH / 240))
  local ox=$(((WW - 320 * scale) / 2)) oy=$(((WH - 240 * scale) / 2))
  local x=$((ox + 165 * scale + scale / 2)) y=$((oy + 84 * scale + scale / 2))
  local start_ticks start_x start_time end
  start_ticks=$(cpu_ticks "$GAME_PID")
  start_x=$(cpu_ticks "$XVFB_PID")
  start_time=$(now)
  end=$(echo "$start_time + $seconds" | bc)
  if [[ $state == play ]]; then
    while (($(echo "$(now) < $end" | bc))); do
      xdotool mousemove --window "$WID" "$x" "$y" mousedown 1
      sleep 0.1
      xdotool mouseup 1
      sleep 0.1
    done
  else
    sleep "$seconds"
  fi
  local end_ticks end_x end_time
  end_ticks=$(cpu_ticks "$GAME_PID")
  end_x=$(cpu_ticks "$XVFB_PID")
  end_time=$(now)
  kill -TERM "$GAME_PID"
  wait_exit "$GAME_PID" 10
  ((EXIT_CODE == 0)) || fail "$name ended with exit code $EXIT_CODE"
  [[ -f $stats ]] || fail "$name wrote no figures"
  local elapsed
  elapsed=$(echo "$end_time - $start_time" | bc)
  R_XCPU=$(percent "($end_x - $start_x)" "$elapsed")
  R_PCPU=$(percent "($end_ticks - $start_ticks)" "$elapsed")
  if [[ $state == play ]]; then
    local step_ms step_cpu steps
    step_ms=$(stat_value "$stats" step_ms_total)
    step_cpu=$(stat_value "$stats" step_cpu_ms)
    steps=$(stat_value "$stats" steps)
    [[ -n $step_ms && -n $step_cpu ]] || fail "$name: no step figures (an older executable?)"
    ((steps > 100)) || fail "$name: only $steps steps: the game was not played"
    R_CPU=$(echo "scale=2; 100 * $step_cpu / $step_ms" | bc)
    R_STEPS=$(echo "scale=1; 1000 / $(stat_value "$stats" step_ms_mean)" | bc)
    R_LATE=$(echo "scale=1; 100 * $(stat_value "$stats" steps_late) / $steps" | bc)
  else
    R_CPU=$(percent "($end_ticks - $start_ticks)" "$elapsed")
    R_STEPS="" R_LATE=""
  fi
}

RUN=0
declare -A cpu xcpu pcpu steps late
for ((run = 1; run <= runs; run++)); do
  for config in "${configs[@]}"; do
    for state in play menu; do
      for exe in "${exes[@]}"; do
        measure "$exe" "$config" "$state"
        key="$exe|$config|$state"
        cpu[$key]+="$R_CPU " xcpu[$key]+="$R_XCPU " pcpu[$key]+="$R_PCPU "
        steps[$key]+="$R_STEPS " late[$key]+="$R_LATE "
      done
      if ((peers)); then
        measure_peer "$config" "$state"
        pcpu["peer|$config|$state"]+="$R_CPU "
      fi
    done
  done
done

# shellcheck disable=SC2086  # the lists split on purpose
m() { median ${1}; }
echo "medians of $runs runs of $seconds s on a $screen screen (CPU: % of one core)"
for config in "${configs[@]}"; do
  label="scale $config"
  [[ $config == full ]] && label="full screen"
  for state in play menu; do
    first=""
    for exe in "${exes[@]}"; do
      key="$exe|$config|$state"
      c=$(m "${cpu[$key]}") x=$(m "${xcpu[$key]}")
      line=$(printf '%-11s %-4s game CPU %5s %%, X server %5s %%' "$label" "$state" "$c" "$x")
      if [[ $state == play ]]; then
        line+=$(printf ', %s steps/s (%s %% late)' "$(m "${steps[$key]}")" "$(m "${late[$key]}")")
      fi
      if [[ -z $first ]]; then
        first=$c
      elif (($(echo "$first > 0" | bc))); then
        line+=$(printf ', CPU %.2f x the first' "$(echo "$c / $first" | bc -l)")
      fi
      echo "$line  $exe"
    done
    if ((peers)); then
      p=$(m "${pcpu[peer|$config|$state]}")
      for exe in "${exes[@]}"; do
        g=$(m "${pcpu[$exe|$config|$state]}")
        line=$(printf '%-11s %-4s whole process %5s %%, peer %5s %%' "$label" "$state" "$g" "$p")
        if (($(echo "$p > 0" | bc))); then
          line+=$(printf ', %.2f x the peer' "$(echo "$g / $p" | bc -l)")
        fi
        echo "$line  $exe"
      done
    fi
  done
done
