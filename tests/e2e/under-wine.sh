#!/bin/sh
# under-wine.sh WIN32_BUILD_DIR SUITE [ARGS...]: runs the end-to-end suite against quernix.exe of
# the Windows build, in a fresh Wine prefix of its own that is removed afterwards.
set -u
dir=$(realpath "$1") || exit 1
shift
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quernix-wine-XXXXXX") || exit 1
WINEDEBUG=-all
QUERNIX_LAUNCHER="$dir/launch.exe"
export WINEPREFIX WINEDEBUG QUERNIX_LAUNCHER
QUERNIX_REPORT_CMD="wine $dir/quernix-report.exe"
export QUERNIX_REPORT_CMD
status=0
if wineboot -i >/dev/null 2>&1; then
  QUERNIX_CMD="wine $dir/quernix.exe" "$@" || status=$?
else
  echo "under-wine.sh: wineboot failed" >&2
  status=1
fi
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"
exit "$status"
