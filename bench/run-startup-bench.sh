#!/usr/bin/env bash
# Start-up of Norvanta against a one-label Qt window of the same size, ten runs each, under a
# private Xvfb with openbox and a temporary home, so nothing of yours is read or written.
#   bench/run-startup-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for d in $(seq 120 160); do [ -e /tmp/.X11-unix/X$d ] || break; done
export DISPLAY=:$d
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$d" ] && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$build/bench/startup-bench" "$build/Quorvane/Norvanta/Norvanta" "$build/bench/one-label-window" "$runs"
