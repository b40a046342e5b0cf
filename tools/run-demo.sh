#!/usr/bin/env bash
# Starts what `./dev run` shows. Until the app has screens there is nothing to start.
set -euo pipefail
echo "qbank: nothing to run yet" >&2
exit 1
