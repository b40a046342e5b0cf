#!/usr/bin/env bash
# What `./dev run` starts: makes the sample data and serves it with the reference server on
# loopback, printing the server's addresses, and starts the renderer's demo app, which prints the
# address to open in a browser. Stopping this script stops what it started.
#   tools/run-demo.sh <bin folder> [app options]
# QBANK_API_PORT and QBANK_UPDATE_PORT choose the server's ports, QBANK_UI_PORT the page's
# (default: any free port).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <bin folder> [app options]" >&2; exit 2; }
BIN=$(cd "$1" && pwd)
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA="$BIN/sampledata"

"$BIN/qbank-bankmaker" sample "$ROOT/tools/sampledata" "$DATA"

PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$BIN/qbank-refserver" --data "$DATA" --api-port "${QBANK_API_PORT:-0}" --update-port "${QBANK_UPDATE_PORT:-0}" &
PIDS+=($!)
# Until the app draws its own screens, the demo shows the renderer at work.
"$BIN/qbank-demo" --ui-port "${QBANK_UI_PORT:-0}" "$@" &
PIDS+=($!)
# Whichever ends first ends the run.
wait -n "${PIDS[@]}"
