#!/usr/bin/env bash
# tanvek --verify --json gives one JSON object a file, one a line, that a JSON reader takes
# whatever the file is called: the golden runs, a damaged copy and a copy under a name with
# quotes, a line feed and a byte that is not UTF-8.
#   verify_json.sh TANVEK GOLDEN-FOLDER
set -uo pipefail
tanvek=${1:?usage: verify_json.sh TANVEK GOLDEN-FOLDER}
golden=${2:?usage: verify_json.sh TANVEK GOLDEN-FOLDER}
command -v python3 >/dev/null || { echo "python3 is missing: not checked"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-verify-json-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

odd=$(printf 'a "b"\\\nc\xff.tanvek')
cp "$golden/two-games/run.rec" "$odd"
sed '$d' "$golden/short-crash/run.rec" >cut.tanvek
files=("$golden"/*/run.rec "$odd" cut.tanvek)
"$tanvek" --verify --json "${files[@]}" >reports.jsonl 2>errors.txt
status=$?
if ((status != 2)); then
  echo "exit code $status, not 2 for the damaged file"; cat errors.txt; exit 1
fi
python3 - "${#files[@]}" "$golden" <<'PY' || exit 1
import json, sys
count, golden = int(sys.argv[1]), sys.argv[2]
lines = open("reports.jsonl", "rb").read().decode("utf-8").split("\n")
assert lines[-1] == "", "the last report does not end its line"
reports = [json.loads(line) for line in lines[:-1]]
assert len(reports) == count, f"{len(reports)} reports for {count} files"
by_file = {r["file"]: r for r in reports}
long = by_file[golden + "/long-flight/run.rec"]
assert long["result"] == "replayed" and long["distances"] == [5005] and long["best"] == 5005, long
assert long["ended"] == "quit" and long["format"] == 2 and long["fault"] is None, long
odd = by_file['a "b"\\\nc\u00ff.tanvek']
assert odd["distances"] == [3, 12] and odd["best"] == 12, odd
cut = by_file["cut.tanvek"]
assert cut["result"] == "damaged" and cut["fault"] == "cut.tanvek:12: cut short (no end line)", cut
for r in reports:
    if r["result"] == "replayed":
        assert r["milliseconds"] > 0 and r["passes"] > 0 and r["best"] == max(r["distances"]), r
print(f"{len(reports)} reports read as JSON")
PY
