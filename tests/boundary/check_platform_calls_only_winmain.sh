#!/usr/bin/env bash
# The platform calls nothing of the game but WinMain, as Windows CE called nothing of a program
# but its entry: no symbol that the platform's libraries (and the process entry) leave undefined
# is one that the game's libraries define, WinMain apart.
#   check_platform_calls_only_winmain.sh NM PLATFORM-LIBRARY... -- GAME-LIBRARY...
set -uo pipefail
nm=${1:?usage: check_platform_calls_only_winmain.sh NM PLATFORM-LIBRARY... -- GAME-LIBRARY...}
shift
command -v "$nm" >/dev/null || { echo "$nm is missing: not checked"; exit 77; }
platform=() game=()
while (($#)) && [[ $1 != -- ]]; do platform+=("$1"); shift; done
(($#)) && shift
game=("$@")
((${#platform[@]} && ${#game[@]})) || { echo "usage: check_platform_calls_only_winmain.sh NM PLATFORM-LIBRARY... -- GAME-LIBRARY..."; exit 2; }
undefined=$("$nm" -u --format=just-symbols "${platform[@]}" 2>/dev/null | sort -u) ||
  { echo "$nm cannot read ${platform[*]}: not checked"; exit 77; }
defined=$("$nm" --defined-only --format=just-symbols "${game[@]}" 2>/dev/null | sort -u) ||
  { echo "$nm cannot read ${game[*]}: not checked"; exit 77; }
calls=$(comm -12 <(echo "$undefined") <(echo "$defined"))
# The process entry calls WinMain: a check that does not see that call proves nothing.
grep -q 'WinMain' <<<"$calls" || { echo "the platform's libraries do not call WinMain"; exit 1; }
others=$(grep -v 'WinMain' <<<"$calls" | c++filt)
if [[ -n $others ]]; then
  echo "the platform calls the game's: $(paste -sd '|' <<<"$others" | sed 's/|/; /g')"
  exit 1
fi
echo "the platform calls nothing of the game but WinMain"
