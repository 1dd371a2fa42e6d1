#!/usr/bin/env bash
# workflow.sh PRESET: runs `cmake --workflow --preset PRESET` with its whole output in
# build/PRESET.log, and prints a short summary: the ctest closing lines and every skipped case
# with its reason. On a failure it prints the whole log instead and fails.
set -euo pipefail
preset=$1
cd "$(dirname "$0")/.."
mkdir -p build
log=build/$preset.log
echo "== cmake --workflow --preset $preset (log: $log)"
if ! cmake --workflow --preset "$preset" >"$log" 2>&1; then
  cat "$log"
  echo "workflow $preset failed" >&2
  exit 1
fi
if grep -qE '^[0-9]+% tests passed' "$log"; then
  grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
  tools/skipped.sh "build/$preset"
else
  echo "built"
fi
