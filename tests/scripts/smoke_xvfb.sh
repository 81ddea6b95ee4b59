#!/usr/bin/env bash
# The real program in a real X server: its window appears with its caption,
# and a SIGTERM closes it normally, with exit code 0.  Exit code 77, which
# CTest counts as skipped, when there is no X server to run it in.
# Arguments: build directory, source directory.
set -u
build_dir=${1:?build directory}

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

display=""
for number in $(seq 97 140); do
  if [ ! -e "/tmp/.X${number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${number}" ]; then
    display=":${number}"
    break
  fi
done
[ -n "$display" ] || { echo "SKIP: no free X display"; exit 77; }

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Each wait below ends on what it waits for or on the death of the process
# it waits on, however loaded the machine; CTest's timeout bounds the whole.
until DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "FAIL: Xvfb ended: $(cat "$work/xvfb.log")"; exit 1; }
  sleep 0.1
done

DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$build_dir/zorn-depth" >"$work/app.log" 2>&1 &
app_pid=$!

window=""
while :; do
  window=$(DISPLAY=$display xdotool search --name "Зорн" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: no window with the caption appeared"
  cat "$work/app.log"
  exit 1
fi
title=$(DISPLAY=$display xdotool getwindowname "$window")
case "$title" in
  *"(сайт "*) ;;
  *) echo "FAIL: unexpected caption: $title"; exit 1 ;;
esac

kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit code $status after SIGTERM"
  cat "$work/app.log"
  exit 1
fi
echo "PASS: window \"$title\" appeared and closed with exit code 0"
