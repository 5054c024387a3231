# shellcheck shell=bash
# A private X server for scripts that open windows (the window tests, the benchmarks, the Wine
# run): Xvfb on a display number it picks itself (-displayfd: no guessing, no races with others
# running beside it).
#
#   xvfb_start FOLDER [GEOMETRY]   starts it (GEOMETRY as WxHxDEPTH; Xvfb's own default when
#                                  left out), its messages in FOLDER/xvfb.err; sets XVFB_PID
#                                  and exports DISPLAY; returns 1, saying why, when it fails
#   xvfb_stop                      stops it again

xvfb_start() {
  local folder=$1 geometry=${2:-}
  if ! command -v Xvfb >/dev/null; then
    echo "$(basename "$0"): Xvfb is not installed (scripts/deps.sh installs it)" >&2
    return 1
  fi
  local fifo=$folder/displayfd screen=()
  [[ -n $geometry ]] && screen=(-screen 0 "$geometry")
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp "${screen[@]}" 3>"$fifo" 2>"$folder/xvfb.err" &
  XVFB_PID=$!
  local number=""
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "$(basename "$0"): Xvfb did not start: $(tail -n 3 "$folder/xvfb.err" 2>/dev/null)" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

xvfb_stop() {
  [[ -n ${XVFB_PID:-} ]] || return 0
  kill -TERM "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}
