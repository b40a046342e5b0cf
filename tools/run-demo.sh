#!/usr/bin/env bash
# What `./dev run` starts: makes the sample data and serves it with the reference server on
# loopback, printing the server's addresses. Stopping this script stops what it started.
#   tools/run-demo.sh <bin folder> [app options]
# QBANK_API_PORT and QBANK_UPDATE_PORT choose the ports (default: any free port).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <bin folder> [app options]" >&2; exit 2; }
BIN=$(cd "$1" && pwd)
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DATA="$BIN/sampledata"

"$BIN/qbank-bankmaker" sample "$ROOT/tools/sampledata" "$DATA"

SERVER=""
cleanup() {
  if [ -n "$SERVER" ]; then
    kill "$SERVER" 2>/dev/null || true
    wait "$SERVER" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$BIN/qbank-refserver" --data "$DATA" --api-port "${QBANK_API_PORT:-0}" --update-port "${QBANK_UPDATE_PORT:-0}" &
SERVER=$!
wait "$SERVER"
