#!/usr/bin/env bash
# tools/run-demo.sh when its reference server ends first (killed here, as a crash would end it):
# the app goes on and its page still answers, the run says why, and stopping the run stops the app.
#   run-demo-server-ends.sh <bin folder>
set -euo pipefail
BIN=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
RUN=
finish() {
  [ -n "$RUN" ] && kill "$RUN" 2>/dev/null && wait "$RUN" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT

# Programs linked into a folder of the run's own, so that the sample data it makes lands there
# and not under the build's bin folder, which other tests read meanwhile.
mkdir "$WORK/bin"
for p in qbank qbank-refserver qbank-bankmaker; do ln -s "$BIN/$p" "$WORK/bin/$p"; done

# Until the condition holds, for at most the given seconds.
within() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  echo "not within ${seconds} s: $*" >&2
  echo "--- the run's output:" >&2
  cat "$WORK/out" >&2
  return 1
}
printed() { grep -q "$1" "$WORK/out"; }
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! alive "$1"; }
childOf() { ps -o pid=,args= --ppid "$1" | awk -v p="$2" '$2 ~ p { print $1 }'; }

# No keyring for the app: the saved login of the tests that use one stays untouched.
env -u DBUS_SESSION_BUS_ADDRESS "$ROOT/tools/run-demo.sh" "$WORK/bin" --home "$WORK/home" >"$WORK/out" 2>&1 &
RUN=$!
within 60 printed 'qbank: open http://'
SERVER=$(childOf "$RUN" 'qbank-refserver$')
APP=$(childOf "$RUN" 'qbank$')
[ -n "$SERVER" ] && [ -n "$APP" ] || { echo "server '$SERVER', app '$APP' not found under the run" >&2; exit 1; }
PAGE=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]*' "$WORK/out" | head -1)

kill -KILL "$SERVER"
answered() { printed 'the reference server ended' || gone "$RUN"; }
within 20 answered
alive "$APP" || { echo "the app ended with the server" >&2; cat "$WORK/out" >&2; exit 1; }
alive "$RUN" || { echo "the run ended with its server" >&2; cat "$WORK/out" >&2; exit 1; }
status=$(curl -s -L -b "$WORK/jar" -c "$WORK/jar" -o /dev/null -w '%{http_code}' --max-time 20 "$PAGE")
[ "$status" = 200 ] || { echo "the app's page answered $status" >&2; exit 1; }

kill "$RUN"
wait "$RUN" 2>/dev/null || true
RUN=
within 20 gone "$APP"
echo "the app outlived its server and ended with the run"
