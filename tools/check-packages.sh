#!/usr/bin/env bash
# Builds the .deb and the Windows .zip, checks what they hold, installs the .deb into a scratch
# root and runs the installed program once on the sample collection.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --workflow --preset deb >/dev/null
cmake --workflow --preset zip >/dev/null
deb=$(ls build/release/quernix_*.deb)
zip=$(ls build/windows/quernix-*-win32.zip)
fail() { echo "check-packages: $*" >&2; exit 1; }

echo "== $deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for f in ./usr/bin/quernix ./usr/share/man/man1/quernix.1.gz; do
  awk '{print $6}' <<<"$listing" | grep -qx "$f" || fail "$f missing from the .deb"
done
dpkg-deb -f "$deb" Package Version Depends

echo "== $zip"
listing=$(unzip -l "$zip")
echo "$listing"
for f in quernix.exe README.md quernixa.txt; do
  awk '{print $4}' <<<"$listing" | grep -qx "$f" || fail "$f missing from the .zip"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
mkdir "$scratch/run"
cp samples/collection/* "$scratch/run"
(cd "$scratch/run" && "$scratch/root/usr/bin/quernix" '*.cas' >"$scratch/out") ||
  fail "the installed program failed"
grep -q 'QUERNIX Ready' "$scratch/out" || fail "the installed program wrote no closing line"
[[ $(grep -c '^DEL ' "$scratch/run/torol.bat") == 2 ]] || fail "the installed program found too few"
MANWIDTH=80 man --warnings -l "$scratch/root/usr/share/man/man1/quernix.1.gz" >/dev/null 2>"$scratch/warn"
[[ ! -s $scratch/warn ]] || { cat "$scratch/warn" >&2; fail "the manual page has warnings"; }
echo "packages: ok"
