#!/usr/bin/env bash
# Every deliberate departure from the original's behaviour is listed: each file under src/ that
# holds a "Departure:" comment is named in docs/departures.md, and every source file named there
# holds at least one.
#   check_departures.sh SOURCE-ROOT     (the project's root folder)
set -uo pipefail
root=${1:?usage: check_departures.sh SOURCE-ROOT}
cd "$root" || exit 2
list=docs/departures.md
if [[ ! -f $list ]]; then
  echo "$list is missing"
  exit 1
fi

# The files that carry the tag, and the files the list names (any src/ path in it).
tagged=$(grep -rlE 'Departure:' --include='*.cpp' --include='*.h' --include='*.c' src | sort -u)
named=$(grep -oE 'src/[A-Za-z0-9_./-]+\.(cpp|h|c)' "$list" | sort -u)

status=0
while IFS= read -r file; do
  [[ -n $file ]] || continue
  echo "$file holds a Departure: comment but $list does not name it"
  status=1
done < <(comm -23 <(printf '%s\n' "$tagged") <(printf '%s\n' "$named"))

while IFS= read -r file; do
  [[ -n $file ]] || continue
  if [[ -f $file ]]; then
    echo "$list names $file, which holds no Departure: comment"
  else
    echo "$list names $file, which does not exist"
  fi
  status=1
done < <(comm -13 <(printf '%s\n' "$tagged") <(printf '%s\n' "$named"))

((status == 0)) && echo "every departure is listed ($(printf '%s\n' "$tagged" | grep -c .) files)"
exit "$status"
