#!/usr/bin/env bash
# tanvek --replay FILE --video OUT on golden runs: Debian's ffprobe reads the YUV4MPEG2 stream,
# with 60 frames a second over the run's duration (--verify's), and each frame is the one the
# game presented last at or before its sample tick, floor(K * 1000 / 60) ms after the run's first
# tick count: frames are told apart by the hashes --frame-hashes gives for the same replay, and
# where one of them is a golden frame (frame-N.png) the video's frame is that picture, scaled
# and turned into BT.601 limited-range 4:2:0 here, byte for byte.
#   video_test.sh TANVEK GOLDEN-FOLDER
set -uo pipefail
tanvek=${1:?usage: video_test.sh TANVEK GOLDEN-FOLDER}
golden=${2:?usage: video_test.sh TANVEK GOLDEN-FOLDER}
for tool in python3 ffprobe ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: not checked"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tanvek-video-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# check RUN SCALE VIDEO: the video of golden run RUN, made at SCALE, against the run itself.
check() {
  local run=$1 scale=$2 video=$3
  "$tanvek" --headless --replay "$golden/$run/run.rec" --frame-hashes "$run.hashes" \
    >/dev/null 2>&1 || { echo "$run: the replay for the frame hashes failed"; return 1; }
  "$tanvek" --verify --json "$golden/$run/run.rec" >"$run.json" 2>/dev/null ||
    { echo "$run: --verify failed"; return 1; }
  ffprobe -v error -count_frames -select_streams v:0 -of json \
    -show_entries stream=nb_read_frames,width,height,r_frame_rate,pix_fmt "$video" \
    >"$run.probe" || { echo "$run: ffprobe cannot read the video"; return 1; }
  python3 - "$run" "$scale" "$video" "$golden/$run" <<'PY'
import glob, hashlib, json, os, subprocess, sys

run, scale, video, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
width, height = 320 * scale, 240 * scale

# The run's first tick count, read from the recording: the first tick line, or the first tick
# of the first idle token that has one (N: +1 each; NxD/E: +D first; Nx-: none; R*T,U: T first).
def first_tick():
    for line in open(os.path.join(folder, "run.rec")):
        words = line.split()
        if not words:
            continue
        if words[0] == "tick":
            return int(words[1].lstrip("+"))
        if words[0] == "idle":
            for token in words[1:]:
                token = token.split("*")[-1].split(",")[0]
                if "x" not in token:
                    return 1
                steps = token.split("x")[1]
                if steps != "-":
                    return int(steps.split("/")[0])
    raise SystemExit(f"{run}: no tick in the recording")

# Each presented frame's time, in ms from the first tick count, and its hash.
frames = []
elapsed, last = 0, first_tick()
for line in open(f"{run}.hashes"):
    index, tick, digest = line.split()
    elapsed += (int(tick) - last) % 2**32
    last = int(tick)
    frames.append((elapsed, digest))
duration = json.load(open(f"{run}.json"))["milliseconds"]
assert frames[-1][0] == duration, f"{run}: last frame at {frames[-1][0]} ms, run of {duration}"

# The frame each video frame must show.
expected = []
k, f = 0, 0
while k * 1000 // 60 <= duration:
    while f + 1 < len(frames) and frames[f + 1][0] <= k * 1000 // 60:
        f += 1
    expected.append(frames[f][1])
    k += 1

probe = json.load(open(f"{run}.probe"))["streams"][0]
assert int(probe["nb_read_frames"]) == len(expected), \
    f"{run}: ffprobe counts {probe['nb_read_frames']} frames, not {len(expected)} ({duration} ms)"
assert (probe["width"], probe["height"]) == (width, height), f"{run}: {probe}"
assert probe["r_frame_rate"] == "60/1" and probe["pix_fmt"] == "yuv420p", f"{run}: {probe}"

# The stream's frames, read here too: the same count, each equal to the others of its hash.
size = width * height * 3 // 2
data = open(video, "rb")
header = data.readline()
assert header.startswith(b"YUV4MPEG2 W%d H%d F60:1 " % (width, height)), header
assert b" C420jpeg" in header and b"XCOLORRANGE=LIMITED" in header, header
digests, by_hash, kept = [], {}, {}
while True:
    marker = data.readline()
    if not marker:
        break
    assert marker == b"FRAME\n", f"{run}: frame {len(digests)} starts {marker[:20]!r}"
    planes = data.read(size)
    assert len(planes) == size, f"{run}: frame {len(digests)} cut short"
    digest = hashlib.sha256(planes).hexdigest()
    k = len(digests)
    digests.append(digest)
    if k < len(expected):
        seen = by_hash.setdefault(expected[k], digest)
        assert seen == digest, f"{run}: frames of the same picture differ (frame {k})"
        kept.setdefault(expected[k], planes)
assert len(digests) == len(expected), f"{run}: {len(digests)} frames, not {len(expected)}"
assert len(set(digests)) == len(set(expected)), \
    f"{run}: {len(set(digests))} different frames for {len(set(expected))} different pictures"

# BT.601, limited range: Y from each pixel, Cb and Cr the rounded mean of each 2x2 block's. The
# picture's pixels as ffmpeg decodes the PNG (lossless) to 8-bit RGB.
def yuv420(path):
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], check=True, capture_output=True).stdout
    assert len(rgb) == 320 * 240 * 3, f"{path}: not a 320x240 picture"
    ys, cbs, crs = {}, {}, {}
    for y in range(240):
        for x in range(320):
            r, g, b = rgb[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3]
            ys[x, y] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16
            cbs[x, y] = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128
            crs[x, y] = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128
    luma = bytes(ys[x // scale, y // scale] for y in range(height) for x in range(width))
    def chroma(plane):
        return bytes((plane[x // scale, y // scale] + plane[(x + 1) // scale, y // scale] +
                      plane[x // scale, (y + 1) // scale] +
                      plane[(x + 1) // scale, (y + 1) // scale] + 2) // 4
                     for y in range(0, height, 2) for x in range(0, width, 2))
    return luma + chroma(cbs) + chroma(crs)

compared = 0
for path in sorted(glob.glob(os.path.join(folder, "frame-*.png"))):
    index = int(os.path.basename(path)[6:-4])
    digest = frames[index][1]
    if digest not in kept:
        continue
    assert kept[digest] == yuv420(path), \
        f"{run}: the video's frame of {os.path.basename(path)} is not that picture"
    compared += 1
assert compared > 0, f"{run}: no golden frame is in the video"
print(f"{run}: {len(expected)} frames at scale {scale}, {compared} golden frames matched")
PY
}

failed=0
# At the default scale (2), into a file.
"$tanvek" --replay "$golden/two-games/run.rec" --video two-games.y4m 2>errors.txt ||
  { echo "two-games: --video failed"; cat errors.txt; failed=1; }
check two-games 2 two-games.y4m || failed=1
# Across the wrap of the tick count, at scale 1.
"$tanvek" --replay "$golden/wrap-flight/run.rec" --video wrap-flight.y4m --scale 1 \
  2>errors.txt || { echo "wrap-flight: --video failed"; cat errors.txt; failed=1; }
check wrap-flight 1 wrap-flight.y4m || failed=1
# A recording named alone, at an odd scale (chroma blocks across the game's pixels), to standard
# output, which must then hold the stream alone.
"$tanvek" "$golden/key-quit/run.rec" --scale 3 --video - >key-quit.y4m 2>errors.txt ||
  { echo "key-quit: --video - failed"; cat errors.txt; failed=1; }
check key-quit 3 key-quit.y4m || failed=1
exit "$failed"
