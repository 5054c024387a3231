#!/usr/bin/env bash
# Builds Tanvek twice, normally (GCC) and with AddressSanitizer and UndefinedBehaviorSanitizer
# (Clang, which also builds the fuzz targets), and runs the whole test suite in both; builds the
# Release and MinSizeRel configurations with GCC and Clang (no tests run there: they show that
# the optimisers find nothing to warn about); then tests every cross target (scripts/cross.sh:
# aarch64 and armhf under qemu-user), Windows (scripts/windows.sh: mingw-w64, under Wine) and
# the browser build (scripts/web.sh --test); then makes and checks the downloads
# (scripts/dist.sh: each archive's licences, the ARM games' hardening); last, builds the Debian
# package and tests it installed. Warnings are errors in every build here (TANVEK_WERROR).
#   scripts/test.sh [--native] [STEP...]
# --native: the two native builds, their tests and the package's, for quick work.
# STEP...: only these of the steps (deps native asan release-gcc minsizerel-gcc release-clang
# minsizerel-clang aarch64 armhf windows web dist package), in that order, e.g. to run again one
# that failed.
# Every step runs, whatever the ones before it gave; each prints its time, and the end is one
# line per step with its tests passed, failed and skipped. The exit code is 1 when any step
# failed, or when the programs the steps start left anything in $HOME (TANVEK_HOME_IGNORE: an extended
# regular expression of paths that other programs write to meanwhile, left out of that check).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD

cross_targets=(aarch64 armhf)
windows=1
web=1
optimised=1
only=()
for argument in "$@"; do
  case $argument in
    --native) cross_targets=() windows=0 web=0 optimised=0 ;;
    deps | native | asan | release-gcc | minsizerel-gcc | release-clang | minsizerel-clang | \
      aarch64 | armhf | windows | web | dist | package) only+=("$argument") ;;
    *) echo "usage: test.sh [--native] [STEP...]" >&2; exit 2 ;;
  esac
done

jobs=$(nproc)
results=()
any_failed=0

# m:ss of a number of seconds.
duration() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

# The value of attribute $2 of the first element that has one in JUnit file $1, or 0.
junit_attribute() {
  local value
  value=$(grep -o -m 1 "[[:space:]]$2=\"[0-9]*\"" "$1" | head -n 1 | tr -dc '0-9')
  echo "${value:-0}"
}

# Adds ctest's counts from JUnit file $1 to PASSED, FAILED and SKIPPED; false when it is missing.
count_junit() {
  [[ -f $1 ]] || return 1
  local tests failures skipped disabled
  tests=$(junit_attribute "$1" tests)
  failures=$(junit_attribute "$1" failures)
  skipped=$(junit_attribute "$1" skipped)
  disabled=$(junit_attribute "$1" disabled)
  PASSED=$((PASSED + tests - failures - skipped - disabled))
  FAILED=$((FAILED + failures))
  SKIPPED=$((SKIPPED + skipped + disabled))
}

# Adds node's counts from TAP file $1 (its closing "# pass N" lines) the same way.
count_tap() {
  [[ -f $1 ]] || return 1
  local pass fail skipped cancelled
  pass=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$1" | tail -n 1)
  fail=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$1" | tail -n 1)
  skipped=$(sed -n 's/^# skipped \([0-9]*\)$/\1/p' "$1" | tail -n 1)
  cancelled=$(sed -n 's/^# cancelled \([0-9]*\)$/\1/p' "$1" | tail -n 1)
  PASSED=$((PASSED + ${pass:-0}))
  FAILED=$((FAILED + ${fail:-0} + ${cancelled:-0}))
  SKIPPED=$((SKIPPED + ${skipped:-0}))
}

# Runs step $1 (a function below) and records its line for the summary. A step sets NOTE to
# what it built or, through count_junit and count_tap, its tests' counts.
step() {
  local name=$1 start=$SECONDS code
  echo
  echo "=== $name ($(date '+%H:%M:%S'))"
  NOTE="" PASSED=0 FAILED=0 SKIPPED=0 COUNTED=0
  "step_${name//-/_}"
  code=$?
  local took=$((SECONDS - start)) outcome=ok
  if ((code != 0)); then
    outcome=FAILED
    any_failed=1
  fi
  if ((COUNTED)); then
    NOTE="$PASSED passed, $FAILED failed, $SKIPPED skipped${NOTE:+; $NOTE}"
  fi
  echo "=== $name: $outcome in $(duration "$took")"
  results+=("$(printf '%-18s %-7s %6s  %s' "$name" "$outcome" "$(duration "$took")" "$NOTE")")
}

# ctest in build folder $1 with the further arguments, its counts taken from its JUnit file.
run_ctest() {
  local build=$1 code
  shift
  rm -f "$ROOT/$build/ctest-results.xml"
  (cd "$build" && "$@" ctest --output-on-failure --no-tests=error -j"$jobs" \
    --output-junit "$ROOT/$build/ctest-results.xml")
  code=$?
  COUNTED=1
  count_junit "$ROOT/$build/ctest-results.xml" || NOTE="no test results"
  return "$code"
}

step_deps() { scripts/deps.sh; }

step_native() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANVEK_TESTS=ON -DTANVEK_BENCH=ON \
    -DTANVEK_WERROR=ON &&
    cmake --build build -j"$jobs" || { NOTE="the build failed"; return 1; }
  run_ctest build
}

step_asan() {
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug \
    -DTANVEK_SANITIZE=ON -DTANVEK_FUZZ=ON -DTANVEK_TESTS=ON -DTANVEK_BENCH=OFF \
    -DTANVEK_WERROR=ON &&
    cmake --build build-asan -j"$jobs" || { NOTE="the build failed"; return 1; }
  run_ctest build-asan env ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
}

# The optimised configurations, with everything (tests and benchmarks) built and nothing run.
optimised_build() {
  local compiler=$1 type=$2 cc=gcc cxx=g++
  [[ $compiler == clang ]] && cc=clang cxx=clang++
  local build="build-${type,,}-$compiler"
  CC=$cc CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DTANVEK_TESTS=ON \
    -DTANVEK_BENCH=ON -DTANVEK_WERROR=ON >/dev/null &&
    cmake --build "$build" -j"$jobs" || { NOTE="the build failed"; return 1; }
  NOTE="built in $build/"
}
step_release_gcc() { optimised_build gcc Release; }
step_minsizerel_gcc() { optimised_build gcc MinSizeRel; }
step_release_clang() { optimised_build clang Release; }
step_minsizerel_clang() { optimised_build clang MinSizeRel; }

cross_step() {
  local target=$1 code
  rm -f "build-$target/ctest-results.xml"
  scripts/cross.sh "$target"
  code=$?
  COUNTED=1
  count_junit "build-$target/ctest-results.xml" || NOTE="no test results"
  return "$code"
}
step_aarch64() { cross_step aarch64; }
step_armhf() { cross_step armhf; }

step_windows() {
  local code
  rm -f build-mingw/ctest-results.xml
  scripts/windows.sh
  code=$?
  COUNTED=1
  count_junit build-mingw/ctest-results.xml || NOTE="no test results"
  return "$code"
}

# The browser build: the golden runs under node, the page in Chromium.
step_web() {
  local code
  rm -f build-web/ctest-results.xml build-web/page-test.tap
  scripts/web.sh --test
  code=$?
  COUNTED=1
  count_junit build-web/ctest-results.xml || NOTE="no results of the runs under node"
  count_tap build-web/page-test.tap || NOTE="${NOTE:+$NOTE; }no results of the page's tests"
  return "$code"
}

# The downloads, from the builds above: each archive's licences against what its game and its
# libretro core contain, the ARM binaries' hardening, each core's exports and libraries, and
# each game started from its unpacked archive.
step_dist() { scripts/dist.sh; }

# The Debian package: built, checked by lintian, installed, played and removed; one test.
step_package() {
  COUNTED=1
  if tests/package/package_test.sh build/tanvek; then
    PASSED=1
  else
    FAILED=1
    return 1
  fi
}

# Every path under the home, for the check that the steps add none.
home_paths() {
  find "$HOME" -xdev 2>/dev/null | LC_ALL=C sort |
    if [[ -n ${TANVEK_HOME_IGNORE:-} ]]; then grep -Ev -- "$TANVEK_HOME_IGNORE"; else cat; fi
}

steps=(deps native asan)
((optimised)) && steps+=(release-gcc minsizerel-gcc release-clang minsizerel-clang)
steps+=("${cross_targets[@]}")
((windows)) && steps+=(windows)
((web)) && steps+=(web)
((${#cross_targets[@]} && windows)) && steps+=(dist)
steps+=(package)
if ((${#only[@]})); then
  all=("${steps[@]}")
  steps=()
  for name in "${all[@]}"; do
    [[ " ${only[*]} " == *" $name "* ]] && steps+=("$name")
  done
fi

echo "=== Tanvek's tests: $(git describe --always --dirty 2>/dev/null || echo "no git"), $jobs" \
  "processors, $(date '+%Y-%m-%d %H:%M:%S')"
echo "=== steps: ${steps[*]}"
total_start=$SECONDS
home_before=$(mktemp)
home_after=$(mktemp)
trap 'rm -f "$home_before" "$home_after"' EXIT
home_paths >"$home_before"

for name in "${steps[@]}"; do
  step "$name"
done

home_paths >"$home_after"
added=$(LC_ALL=C comm -13 "$home_before" "$home_after")
# What the programs the tests start (openbox, Chromium, npm, Wine, dconf, fontconfig, the game)
# keep in a home when given the player's: such a path fails the check. Anything else added
# meanwhile may come from programs outside the tests, and is only listed.
tested_writers="^$HOME/(\.cache/(openbox|dconf|fontconfig|mesa_shader_cache|chromium)"
tested_writers+="|\.config/(chromium|openbox|pulse|dconf)|\.npm|\.wine|\.pki|\.dbus"
tested_writers+="|\.local/state/tanvek|\.local/share/(applications|mime|icons|recently-used)"
tested_writers+="|log\.txt|log-second-start\.txt)(/|$)"
ours=$(grep -E -- "$tested_writers" <<<"$added")
if [[ -n $ours ]]; then
  any_failed=1
  home_outcome=FAILED
  home_note="$(wc -l <<<"$ours") paths of the tested programs added under $HOME, among them:"
  home_note+=" $(head -n 5 <<<"$ours" | tr '\n' ' ')"
elif [[ -n $added ]]; then
  home_outcome=ok
  home_note="nothing of the tested programs added under $HOME; other programs added"
  home_note+=" $(wc -l <<<"$added") paths meanwhile, among them: $(head -n 3 <<<"$added" | tr '\n' ' ')"
else
  home_outcome=ok
  home_note="nothing added under $HOME"
fi

echo
echo "=== summary ($(duration $((SECONDS - total_start))) in all)"
printf '%s\n' "${results[@]}"
printf '%-18s %-7s %6s  %s\n' home "$home_outcome" "" "$home_note"
exit "$any_failed"
