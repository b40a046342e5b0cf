#!/usr/bin/env bash
# Writes app/startup-order.txt: the functions of the release app that run from its start to its
# first tree on the page's event stream, for the linker to lay side by side (see the root
# CMakeLists.txt). Run by hand after changing what a start does; names the list no longer
# matches are skipped by the linker, so a stale list only lays out less. Needs valgrind and curl.
#   tools/startup-order.sh [path to a release qbank]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
APP=${1:-$ROOT/build/release/bin/qbank}
OUT=$ROOT/app/startup-order.txt
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
[ -x "$APP" ] || { echo "no app at $APP (./dev run builds it)" >&2; exit 2; }

WORK=$(mktemp -d)
PID=
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
# A user's later start: the home exists; the servers are a closed loopback port.
ARGS=(--home "$WORK/home" --api-url http://127.0.0.1:9/ --update-url http://127.0.0.1:9/ --site-url http://127.0.0.1:9/)

# Starts the app (under the given wrapper), waits for its first tree, then ends it.
first_tree() {
  "$@" "$APP" "${ARGS[@]}" >"$WORK/out" 2>/dev/null &
  PID=$!
  local line=
  for _ in $(seq 600); do
    line=$(grep -m1 '^qbank: open ' "$WORK/out" || true)
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || { echo "the app printed no address" >&2; exit 1; }
  local url=${line#qbank: open } port
  port=${url##*:}
  port=${port%%/*}
  # The stream stays open: curl is ended once the tree has come.
  curl -sN --max-time 120 "http://127.0.0.1:$port/events?tab=startup-order" \
    -H "Cookie: qbank_token_$port=${url##*token=}" -H "Origin: http://127.0.0.1:$port" \
    -H "Sec-Fetch-Site: same-origin" -H "Accept: text/event-stream" >"$WORK/events" &
  local curl=$! came=
  for _ in $(seq 1200); do
    grep -q '^event: tree' "$WORK/events" && { came=1; break; }
    sleep 0.1
  done
  kill "$curl" 2>/dev/null || true
  wait "$curl" 2>/dev/null || true
  [ -n "$came" ] || { echo "no tree came" >&2; exit 1; }
  kill -TERM "$PID"
  wait "$PID" || true
  PID=
}

# Makes the home; the second start keeps the first screen's measures, which later starts read.
first_tree env
first_tree env
first_tree valgrind --tool=callgrind --demangle=no --callgrind-out-file="$WORK/callgrind.out"

# Callgrind names each object and function once, "(id) name", then by id alone; a recursion
# depth shows as a "'N" suffix.
awk -v app="$(readlink -f "$APP")" '
  /^ob=/ || /^cob=/ {
    key = $0; sub(/^c?ob=/, "", key); id = key; sub(/\).*/, ")", id)
    if (key != id) objects[id] = substr(key, length(id) + 2)
    if ($0 ~ /^ob=/) current = objects[id]
    next
  }
  /^fn=/ || /^cfn=/ {
    key = $0; sub(/^c?fn=/, "", key); id = key; sub(/\).*/, ")", id)
    if (key != id) functions[id] = substr(key, length(id) + 2)
    if ($0 ~ /^fn=/ && current == app) {
      name = functions[id]; sub(/'\''[0-9]+$/, "", name)
      if (name !~ /^0x/ && !(name in seen)) { seen[name] = 1; print name }
    }
  }' "$WORK/callgrind.out" >"$OUT.new"
[ -s "$OUT.new" ] || { rm -f "$OUT.new"; echo "callgrind listed no function of $APP" >&2; exit 1; }
mv "$OUT.new" "$OUT"
echo "$(wc -l <"$OUT") functions written to $OUT"
