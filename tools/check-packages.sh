#!/usr/bin/env bash
# Builds the .deb and the Windows .zip and checks them:
# - what each holds (every program, its manual page, the copyright file, changelog, licence);
# - lintian -I --pedantic on the .deb: any tag fails;
# - the hardening of every program: hardening-check on each Linux one, the PE header of
#   quernix.exe and quernix-report.exe, and that they need no DLL but the system's;
# - the .deb installed with dpkg into a scratch root (its own dpkg database, so the machine's is
#   left alone), each installed program run from there on a scratch copy of the sample
#   collection, every manual page formatted without warnings, then the package removed with
#   dpkg and the scratch root checked to be empty of it.
# Needs root, as dpkg does (CI runs as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fail() {
  echo "check-packages: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
for preset in deb zip; do
  cmake --workflow --preset $preset >"$scratch/build" 2>&1 || {
    cat "$scratch/build" >&2
    fail "the $preset workflow failed"
  }
done
deb=$(ls build/release/quernix_*.deb)
zip=$(ls build/windows/quernix-*-win32.zip)

echo "== $deb"
listing=$(dpkg-deb -c "$deb")
echo "$listing"
files=$(awk '{print $6}' <<<"$listing")
programs=$(grep -E '^\./usr/bin/[^/]+$' <<<"$files" | sed 's|^\./usr/bin/||')
for f in ./usr/bin/quernix ./usr/share/doc/quernix/copyright ./usr/share/doc/quernix/changelog.gz; do
  grep -qx "$f" <<<"$files" || fail "$f missing from the .deb"
done
for p in $programs; do
  grep -qx "./usr/share/man/man1/$p.1.gz" <<<"$files" || fail "$p has no manual page in the .deb"
done
dpkg-deb -f "$deb" Package Version Maintainer Depends

# lintian would note on standard error that it runs as root: run it as nobody then.
cp "$deb" "$scratch/"
chmod 644 "$scratch/${deb##*/}"
as_user=()
((EUID != 0)) || as_user=(runuser -u nobody --)
(cd "$scratch" && "${as_user[@]}" env HOME="$scratch" lintian -I --pedantic "${deb##*/}") \
  >"$scratch/lintian" 2>&1 || true
[[ ! -s $scratch/lintian ]] || {
  cat "$scratch/lintian" >&2
  fail "lintian is not silent"
}
echo "lintian: silent"

echo "== $zip"
listing=$(unzip -l "$zip")
echo "$listing"
for f in quernix.exe quernix-report.exe README.md LICENSE quernixa.txt; do
  awk '{print $4}' <<<"$listing" | grep -qx "$f" || fail "$f missing from the .zip"
done
for exe in quernix.exe quernix-report.exe; do
  unzip -q "$zip" "$exe" -d "$scratch/zip"
  pe=$(i686-w64-mingw32-objdump -p "$scratch/zip/$exe")
  for flag in DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$pe" || fail "$exe lacks $flag in its DllCharacteristics"
  done
  echo "$exe: DYNAMIC_BASE NX_COMPAT"
  # Linked statically (zlib too): it needs only DLLs that every Windows has.
  for dll in $(awk '/DLL Name:/ {print tolower($3)}' <<<"$pe"); do
    case $dll in
      kernel32.dll | msvcrt.dll | shell32.dll | bcrypt.dll) ;;
      *) fail "$exe needs $dll, which is no system DLL" ;;
    esac
  done
  echo "$exe: only system DLLs"
done

echo "== installed into a scratch root"
inst=$scratch/root
admin=$inst/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
# The scratch database knows the packages the .deb depends on as the machine has them, so that
# dpkg checks the dependencies instead of being told to ignore them.
deps=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/ *(.*//; s/^ *//')
arch=$(dpkg --print-architecture)
for d in $deps; do
  { dpkg-query -s "$d:$arch" 2>/dev/null || dpkg-query -s "$d"; } >>"$admin/status"
  echo >>"$admin/status"
  : >"$admin/info/$d.list"
  : >"$admin/info/$d:$arch.list"
done
dpkg --root="$inst" --log=/dev/null -i "$deb" >/dev/null
dpkg --root="$inst" -s quernix | grep -qx 'Status: install ok installed' || fail "not installed"

# hardening-check proves what the binary shows. A program with no C library call whose bounds
# the compiler cannot prove has no checked call to show; its flags are then checked in the
# compile commands of the build that made the .deb.
for p in $programs; do
  report=$(hardening-check "$inst/usr/bin/$p" || true)
  echo "$report"
  for check in 'Position Independent Executable' 'Stack protected' 'Read-only relocations' \
    'Immediate binding'; do
    grep -q "^ $check: yes" <<<"$report" || fail "$p: $check is missing"
  done
  if ! grep -q '^ Fortify Source functions: yes' <<<"$report"; then
    grep -q '^ Fortify Source functions: no, only unprotected functions found!' <<<"$report" ||
      fail "$p: Fortify Source is missing"
    unfortified=$(grep '"command"' build/release/compile_commands.json |
      grep -v -- '-O[23s] .*-D_FORTIFY_SOURCE=2 .*-fstack-protector-strong' || true)
    [[ -z $unfortified ]] || fail "$p: a source is compiled without -D_FORTIFY_SOURCE=2 and -O2"
  fi
done

mkdir "$scratch/run"
cp samples/collection/* "$scratch/run"
cd "$scratch/run"
"$inst/usr/bin/quernix" '*.cas' >"$scratch/out" || fail "the installed quernix failed"
grep -q 'QUERNIX Ready' "$scratch/out" || fail "the installed quernix wrote no closing line"
[[ $(grep -c '^DEL ' torol.bat) == 2 ]] || fail "the installed quernix found too few"
echo "quernix '*.cas': 2 images identified"
if grep -qx quernix-report <<<"$programs"; then
  status=0
  "$inst/usr/bin/quernix-report" --tsv >"$scratch/out" 2>/dev/null || status=$?
  [[ $status == 1 && $(grep -c '^identified' "$scratch/out") == 2 ]] ||
    fail "the installed quernix-report did not report the 2 identified images"
  echo "quernix-report --tsv: 2 images identified"
fi
if grep -qx quernix-torol <<<"$programs"; then
  "$inst/usr/bin/quernix-torol" --version >/dev/null || fail "quernix-torol --version failed"
  "$inst/usr/bin/quernix-torol" >"$scratch/out" || fail "the quernix-torol dry run failed"
  [[ -f BOMBAZO.CAS && -f KALAND.CAS ]] || fail "the quernix-torol dry run removed a file"
  "$inst/usr/bin/quernix-torol" --apply >"$scratch/out" || fail "quernix-torol --apply failed"
  [[ ! -e BOMBAZO.CAS && ! -e KALAND.CAS && -f UJJATEK.CAS ]] ||
    fail "quernix-torol --apply did not remove exactly the identified images"
  echo "quernix-torol: dry run, then --apply removed the 2 identified images"
fi
if grep -qx quernix-add <<<"$programs"; then
  "$inst/usr/bin/quernix-add" --version >/dev/null || fail "quernix-add --version failed"
  cp quernixa.txt "$scratch/catalogue"
  "$inst/usr/bin/quernix-add" UJJATEK.CAS >"$scratch/out" || fail "the quernix-add dry run failed"
  cmp -s quernixa.txt "$scratch/catalogue" || fail "the quernix-add dry run changed quernixa.txt"
  "$inst/usr/bin/quernix-add" --apply UJJATEK.CAS >"$scratch/out" || fail "quernix-add --apply failed"
  "$inst/usr/bin/quernix" UJJATEK.CAS >"$scratch/out" || fail "quernix after quernix-add failed"
  grep -q '^ A keresett program fileneve   : UJJATEK.CAS' "$scratch/out" ||
    fail "quernix does not find the image that quernix-add added"
  echo "quernix-add: dry run, then --apply added the unknown image, which quernix then found"
fi
cd "$root"
for page in "$inst"/usr/share/man/man1/*.1.gz; do
  MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$scratch/warn"
  [[ ! -s $scratch/warn ]] || {
    cat "$scratch/warn" >&2
    fail "${page##*/} has warnings"
  }
done

dpkg --root="$inst" --log=/dev/null -r quernix >/dev/null
dpkg --root="$inst" -s quernix >/dev/null 2>&1 && fail "quernix is still installed after dpkg -r"
left=$(cd "$inst" && find usr -type f 2>/dev/null || true)
[[ -z $left ]] || fail "dpkg -r left files behind: $left"
echo "dpkg -r: nothing left"
echo "packages: ok"
