#!/usr/bin/env bash
# Builds the program and runs it with a simulated voice mouse attached (no
# real mouse needed). Stop it with Ctrl+C. "run.sh --real" runs the program
# alone, for a real receiver.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
if [ "${1:-}" = "--real" ]; then
  shift
  exec build/src/app/talvex "$@"
fi
exec build/src/app/talvex_with_simulated_mouse "$@"
