#!/usr/bin/env bash
# Builds the program and runs it against the simulated mouse and the local
# test services. Stop it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
exec build/src/app/talvex "$@"
