#!/usr/bin/env bash
# run.sh BUILD_DIR [SECONDS]: runs every fuzz target for SECONDS (default 30), starting from its
# committed seed corpus, which is left as it is. Fails on the first finding.
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in check_fuzz findcrc_fuzz cmdline_fuzz wildcard_fuzz win2dos_fuzz run_fuzz; do
  mkdir -p "$work/$target"
  echo "== $target for ${seconds}s"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$target-" "$work/$target" "$here/corpus/$target" 2>&1 |
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
  if ls "$work/$target"-* >/dev/null 2>&1; then
    echo "fuzz: $target found a failing input:" >&2
    for f in "$work/$target"-*; do od -An -c "$f" | head -20 >&2; done
    exit 1
  fi
done
