#!/usr/bin/env bash
# Builds the program and runs it with a simulated voice mouse attached and a
# local speech service (no real mouse or network needed): the voice key is
# pressed once the device is ready, and the text the program types into a
# simulated application's field is printed. Stop it with Ctrl+C.
# "run.sh --say-every=N" speaks again every N seconds; "run.sh --chat" speaks
# to the AI chat and prints what the chat page receives; "run.sh --real" runs
# the program alone, for a real receiver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
if [ "${1:-}" = "--real" ]; then
  shift
  exec build/src/app/talvex "$@"
fi
exec build/src/app/talvex_with_simulated_mouse "$@"
