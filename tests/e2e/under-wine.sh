#!/bin/sh
# under-wine.sh WIN32_BUILD_DIR SUITE [ARGS...]: runs the end-to-end suite against quernix.exe of
# the Windows build, in a fresh Wine prefix of its own that is removed afterwards.
#
# One wineserver serves the whole suite. Left to itself, Wine starts a server with the first
# program and (as Debian's wineserver does, -p0) ends it as soon as the last program has ended,
# that is between any two test cases; a program starting while the old server was going lost its
# connection ("wine client error:0: recvmsg: Connection reset by peer"), the more often the busier
# the machine. So: the prefix is set up and every program of that setup has ended (the setup's
# server is gone), then a server that stays (-p) is started, and it is ended after the suite,
# however the suite ends.
set -u
dir=$(realpath "$1") || exit 1
shift
root=$(mktemp -d "${TMPDIR:-/tmp}/quernix-wine-XXXXXX") || exit 1
# Wine keeps its server's socket under TMPDIR: inside root, it goes with the prefix. The suite's
# sandboxes go there too, reachable by a case that runs as another user.
chmod 755 "$root" || exit 1
WINEPREFIX=$root/prefix
TMPDIR=$root/tmp
WINEDEBUG=-all
# No menu entries in the user's home, which parallel runs would share.
WINEDLLOVERRIDES=winemenubuilder.exe=d
QUERNIX_LAUNCHER="$dir/launch.exe"
QUERNIX_CONSOLE_RUNNER="$dir/on-console.exe"
export WINEPREFIX TMPDIR WINEDEBUG WINEDLLOVERRIDES QUERNIX_LAUNCHER QUERNIX_CONSOLE_RUNNER
QUERNIX_REPORT_CMD="wine $dir/quernix-report.exe"
export QUERNIX_REPORT_CMD
# The companions built for Windows are tested as such; where one is not, its suites run the
# Linux build.
if [ -f "$dir/quernix-torol.exe" ]; then
  QUERNIX_TOROL_CMD="wine $dir/quernix-torol.exe"
  QUERNIX_TRY_HELD="$dir/try-held.exe"
  export QUERNIX_TOROL_CMD QUERNIX_TRY_HELD
fi
if [ -f "$dir/quernix-add.exe" ]; then
  QUERNIX_ADD_CMD="wine $dir/quernix-add.exe"
  export QUERNIX_ADD_CMD
fi
if [ -f "$dir/hold.exe" ]; then
  QUERNIX_HOLDER="$dir/hold.exe"
  export QUERNIX_HOLDER
fi
mkdir "$TMPDIR" || exit 1

suite=
status=0
finish() {
  trap '' HUP INT TERM
  [ -n "$suite" ] && kill "$suite" 2>/dev/null && wait "$suite"
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf "$root"
}
trap 'finish; exit "$status"' EXIT
trap 'status=129; exit' HUP
trap 'status=130; exit' INT
trap 'status=143; exit' TERM

# Killed outright (SIGKILL, as at a test timeout), this script runs no trap: a watcher in a
# session of its own then ends the suite and the server and removes the prefix.
setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
  [ -d "$2" ] || exit 0
  [ -n "$(cat "$2/suite" 2>/dev/null)" ] && kill "$(cat "$2/suite")" 2>/dev/null
  wineserver -k
  rm -rf "$2"' watcher $$ "$root" </dev/null >/dev/null 2>&1 &

if ! wineboot -i >/dev/null 2>&1 || ! wineserver -w; then
  echo "under-wine.sh: wineboot failed" >&2
  status=1
  exit
fi
# A first program, with no stream of the suite's, sees Wine's session start (its services) through.
if ! wineserver -p || ! wine cmd /c exit </dev/null >/dev/null 2>&1; then
  echo "under-wine.sh: the wineserver for the suite did not start" >&2
  status=1
  exit
fi
# In the background, so that a signal reaches the trap at once, with the script's own stdin.
exec 3<&0
QUERNIX_CMD="wine $dir/quernix.exe" "$@" <&3 3<&- &
suite=$!
echo "$suite" >"$root/suite"
wait "$suite" || status=$?
suite=
