#!/usr/bin/env bash
# skipped.sh BUILD_DIR: after a ctest run, lists every skipped test case with the reason its
# GTEST_SKIP gave, also those skipped inside the run under Wine, whose cases ctest does not list.
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[[ -f $log ]] || { echo "skipped.sh: no test log in $1" >&2; exit 1; }
awk '
  /^[0-9]+\/[0-9]+ Test: / { where = ($3 == "e2e_under_wine") ? "under Wine: " : "" }
  /^[^ ]+:[0-9]+: Skipped$/ { reading = 1; reason = ""; next }
  reading && /^\[  SKIPPED \] / {
    sub(/ \([0-9]+ ms\)$/, "", $0)
    printf "skipped %s%s: %s\n", where, substr($0, 14), reason
    reading = 0; next
  }
  reading { reason = reason (reason == "" ? "" : " ") $0 }
' "$log" | sort
