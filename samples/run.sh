#!/usr/bin/env bash
# Builds QUERNIX and runs its main job, a scan of the sample collection, in a scratch copy of it.
# Its output is code page 852; here it is shown through iconv for a UTF-8 terminal.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [[ -z ${QUERNIX:-} ]]; then
  (cd "$root" && cmake --workflow --preset release >/dev/null)
  QUERNIX=$root/build/release/quernix
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$here"/collection/* "$scratch"
cd "$scratch"
echo "\$ quernix '*.cas'   (in a copy of samples/collection)"
status=0
"$QUERNIX" '*.cas' | iconv -f CP852 -t UTF-8 || status=$?
echo "--- torol.bat:"
cat torol.bat
exit "$status"
