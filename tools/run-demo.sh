#!/usr/bin/env bash
# What `./dev run` starts: makes the sample data and serves it with the reference server on
# loopback, printing the server's addresses, and starts the app pointed at that server; the app
# prints the address to open in a browser. The run lasts as long as the app; stopping this script
# stops what it started.
# QBANK_DEMO=1 starts the renderer's widget demo instead of the app.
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

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
PIDS=()
trap cleanup EXIT
trap 'exit 130' INT TERM

ADDRESSES=$(mktemp)
# The server's output shows here too: after its addresses, each captcha, SMS code and mail it
# sends (what a registration or a password recovery needs typed in).
"$BIN/qbank-refserver" --data "$DATA" --api-port "${QBANK_API_PORT:-0}" --update-port "${QBANK_UPDATE_PORT:-0}" \
  > >(tee "$ADDRESSES") &
PIDS+=($!)
# The server prints its addresses once it listens; the app is pointed at them.
for _ in $(seq 100); do
  grep -q '^  verify ' "$ADDRESSES" && break
  kill -0 "${PIDS[0]}" 2>/dev/null || { echo "the reference server did not start" >&2; exit 1; }
  sleep 0.1
done
API_URL=$(awk '$1 == "api" { print $2 }' "$ADDRESSES")
UPDATE_URL=$(awk '$1 == "update" { print $2 }' "$ADDRESSES")
SITE_URL=$(awk '$1 == "site" { print $2 }' "$ADDRESSES")
VERIFY_URL=$(awk '$1 == "verify" { print $2 }' "$ADDRESSES")
rm -f "$ADDRESSES"
[ -n "$API_URL" ] && [ -n "$UPDATE_URL" ] && [ -n "$SITE_URL" ] && [ -n "$VERIFY_URL" ] || { echo "the reference server printed no addresses" >&2; exit 1; }

if [ "${QBANK_DEMO:-0}" = 1 ]; then
  "$BIN/qbank-demo" --ui-port "${QBANK_UI_PORT:-0}" "$@" &
else
  "$BIN/qbank" --ui-port "${QBANK_UI_PORT:-0}" --api-url "$API_URL" --update-url "$UPDATE_URL" \
    --site-url "$SITE_URL" --verify-url "$VERIFY_URL" "$@" &
fi
APP=$!
PIDS+=("$APP")
# The run ends with the app. A server that ends first (or crashes) leaves the app running, as a
# server going away would on the phone: its requests fail until the run is stopped.
set +e
wait -n "${PIDS[@]}"
status=$?
if kill -0 "$APP" 2>/dev/null; then
  echo "the reference server ended (status $status); the app goes on without it until this run is stopped" >&2
  wait "$APP"
  status=$?
fi
exit "$status"
