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
# A loaded machine can take a while to bring the server up.
for _ in $(seq 300); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$build_dir/zorn-depth" >"$work/app.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 300); do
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
for _ in $(seq 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: still running 5 s after SIGTERM"
  exit 1
fi
wait "$app_pid"
status=$?
app_pid=""
if [ "$status" -ne 0 ]; then
  echo "FAIL: exit code $status after SIGTERM"
  cat "$work/app.log"
  exit 1
fi
echo "PASS: window \"$title\" appeared and closed with exit code 0"
