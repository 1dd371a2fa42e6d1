#!/usr/bin/env bash
# Builds the .deb and the Windows .zip and checks them:
# - what each holds (every program, its manual page, the copyright file, changelog, licence;
#   in the .zip one folder quernix-VERSION-win32 with the programs, README.txt, LICENSE.txt and
#   the sample collection, and nothing else);
# - lintian -I --pedantic on the .deb: any tag fails;
# - the hardening of every program: hardening-check on each Linux one, the PE header of each
#   Windows one and that it needs no DLL but the system's; the version resource of each Windows
#   program;
# - the .deb installed with dpkg into a scratch root (its own dpkg database, so the machine's is
#   left alone), each installed program run from there on a scratch copy of the sample
#   collection, every manual page formatted without warnings, then the package removed with
#   dpkg and the scratch root checked to be empty of it;
# - the .zip unpacked and each program run under Wine from there, in a fresh Wine prefix that
#   tests/e2e/under-wine.sh makes and removes: --version, then the README's workflow on the
#   unpacked sample collection: the scan and torol.bat run by cmd in one copy; in another the
#   scan, quernix-report, quernix-torol's dry run, quernix-add --into, quernix-torol --move-to.
# Needs root, as dpkg does (CI runs as root), and Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fail() {
  echo "check-packages: $*" >&2
  exit 1
}

# run_unpacked FOLDER VERSION: the Windows programs of the unpacked .zip, run under Wine (this
# script calls itself so through under-wine.sh, which has set the prefix up).
run_unpacked() {
  local top=$1 version=$2 exe name status
  for exe in "$top"/*.exe; do
    name=${exe##*/}
    name=${name%.exe}
    cmp -s <(wine "$exe" --version) <(printf '%s %s\r\n' "$name" "$version") ||
      fail "$name.exe --version does not say $name $version"
    echo "$name.exe --version: $name $version"
  done
  # The README's workflow as typed in cmd, the folder on PATH (WINEPATH is Wine's way to add to
  # it): cmd hands *.cas to the program as it is. The batch route (cmd runs torol.bat) goes in
  # a copy of the collection, the companions' route in the collection itself.
  cp -r "$top/samples" "$top/../by-batch"
  WINEPATH=$(winepath -w "$top")
  export WINEPATH
  cd "$top/../by-batch"
  wine cmd /c 'quernix *.cas' >../scan.out </dev/null || fail "quernix *.cas failed"
  grep -q $'^QUERNIX Ready...\r$' ../scan.out || fail "quernix.exe wrote no closing line"
  grep -q $'^!!! Ez a program (UJJATEK.CAS) (42) ' ../scan.out ||
    fail "quernix.exe did not report the unknown image"
  # Wine lists a folder's names sorted, so the batch's order is known.
  cmp -s torol.bat <(printf 'DEL "%s"\r\n' BOMBAZO.CAS KALAND.CAS) ||
    fail "quernix.exe did not write the two DEL lines into torol.bat"
  echo "quernix *.cas: the 2 identified images in torol.bat"
  wine cmd /c torol.bat >/dev/null 2>&1 </dev/null || fail "cmd /c torol.bat failed"
  [[ $(LC_ALL=C ls) == $'LEIRAS.CAS\nUJJATEK.CAS\nURES.CAS\nquernixa.txt\ntorol.bat' ]] ||
    fail "torol.bat did not delete exactly the identified images: $(ls | tr '\n' ' ')"
  echo "cmd /c torol.bat: the 2 identified images deleted"

  cd "$top/samples"
  wine cmd /c 'quernix *.cas' >/dev/null </dev/null || fail "quernix *.cas failed"
  status=0
  wine cmd /c 'quernix-report --tsv' >../report.out 2>/dev/null </dev/null || status=$?
  [[ $status == 1 && $(grep -c '^identified' ../report.out) == 2 ]] ||
    fail "quernix-report.exe did not report the 2 identified images"
  echo "quernix-report --tsv: 2 images identified, status 1"
  status=0
  wine cmd /c 'quernix-torol' >../torol.out 2>&1 </dev/null || status=$?
  cmp -s ../torol.out <(printf '%s\r\n' \
    'line 1: BOMBAZO.CAS: would delete (272 bytes), named so in the catalogue' \
    'line 2: KALAND.CAS: would delete (1024 bytes), named so in the catalogue' \
    '2 lines: 2 would be deleted (1296 bytes), 0 left alone') && [[ $status == 0 ]] ||
    fail "quernix-torol.exe's dry run (status $status): $(cat ../torol.out)"
  echo "quernix-torol: a dry run over the 2 lines"
  mkdir ../library ../kept
  status=0
  wine cmd /c 'quernix-add --into ..\library --apply' >../add.out 2>&1 </dev/null || status=$?
  [[ $status == 1 && -f ../library/UJJATEK.CAS && ! -e UJJATEK.CAS ]] &&
    grep -q $'^UJJATEK.CAS: added' ../add.out &&
    [[ $(tail -c 26 quernixa.txt) == $'UJJATEK\r\nUJJATEK.CAS\r\n42\r' ]] ||
    fail "quernix-add.exe --into did not record and move UJJATEK.CAS (status $status)"
  echo "quernix-add --into ..\\library --apply: UJJATEK.CAS recorded and moved"
  status=0
  wine cmd /c 'quernix-torol --move-to ..\kept' >../torol.out 2>&1 </dev/null || status=$?
  [[ $status == 0 && $(LC_ALL=C ls ../kept) == $'BOMBAZO.CAS\nKALAND.CAS' ]] ||
    fail "quernix-torol.exe --move-to did not move the 2 images (status $status)"
  [[ $(LC_ALL=C ls) == $'LEIRAS.CAS\nURES.CAS\nquernixa.txt\ntorol.bat' ]] ||
    fail "the collection after the workflow: $(ls | tr '\n' ' ')"
  status=0
  wine cmd /c 'quernix-report --tsv ..\kept ..\library' >../report.out 2>/dev/null </dev/null ||
    status=$?
  [[ $status == 0 && $(grep -c '^identified' ../report.out) == 3 ]] ||
    fail "quernix-report.exe did not identify the 3 images kept (status $status)"
  echo "quernix-torol --move-to ..\\kept: the 2 images moved; the 3 kept all identified"
}
if [[ ${1:-} == --run-unpacked ]]; then
  run_unpacked "$2" "$3"
  exit
fi
command -v wine >/dev/null || fail "wine is missing (tools/install-deps.sh installs it)"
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
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
top=quernix-$version-win32
[[ ${zip##*/} == "$top.zip" ]] || fail "the .zip is not named $top.zip"
unzip -l "$zip"
# Exactly these entries: the programs the Windows build made, the two texts, the collection.
expected=$(
  {
    for exe in build/windows/*.exe; do echo "$top/${exe##*/}"; done
    echo "$top/README.txt"
    echo "$top/LICENSE.txt"
    echo "$top/samples/"
    for f in samples/collection/*; do echo "$top/samples/${f##*/}"; done
  } | sort
)
entries=$(unzip -Z1 "$zip" | sort)
[[ $entries == "$expected" ]] || {
  diff <(echo "$expected") <(echo "$entries") >&2 || true
  fail "the .zip does not hold exactly the folder $top with the programs, texts and samples"
}
unzip -q "$zip" -d "$scratch/zip"
unpacked=$scratch/zip/$top
for f in samples/collection/*; do
  cmp -s "$f" "$unpacked/samples/${f##*/}" || fail "samples/${f##*/} differs from $f"
done
# The texts for Windows: every line ends with CR LF, and no CR stands elsewhere.
for f in README.txt LICENSE.txt; do
  file=$unpacked/$f
  [[ $(tail -c 2 "$file" | od -An -tx1) == " 0d 0a" ]] && ! grep -qv $'\r$' "$file" &&
    [[ $(tr -cd '\r' <"$file" | wc -c) == $(tr -cd '\n' <"$file" | wc -c) ]] ||
    fail "$f does not end every line with CR LF"
done
cmp -s <(sed 's/$/\r/' LICENSE) "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not LICENSE"
LC_ALL=C grep -q '[^ -~'$'\r'']' "$unpacked/README.txt" && fail "README.txt is not plain ASCII"
grep -q '@[A-Z_]*@' "$unpacked/README.txt" && fail "README.txt has a placeholder left"
grep -q "$top" "$unpacked/README.txt" || fail "README.txt does not name the folder $top"
echo "README.txt, LICENSE.txt: CR LF"
copyright=$(grep -m1 '^Copyright ' LICENSE)
for exe in "$unpacked"/*.exe; do
  name=${exe##*/}
  pe=$(i686-w64-mingw32-objdump -p "$exe")
  for flag in DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$pe" || fail "$name lacks $flag in its DllCharacteristics"
  done
  # The version resource, as windres reads it back; the description is the manual page's.
  description=$(sed -n "s/^${name%.exe} \\\\- //p" "man/${name%.exe}.1.in")
  resource=$(i686-w64-mingw32-windres -i "$exe" -O rc)
  IFS=. read -r major minor patch <<<"$version"
  grep -qx " FILEVERSION $major, $minor, $patch, 0" <<<"$resource" &&
    grep -qx " PRODUCTVERSION $major, $minor, $patch, 0" <<<"$resource" ||
    fail "$name: the version numbers of its version resource are not $version"
  for value in "FileVersion:$version" "ProductVersion:$version" "ProductName:QUERNIX" \
    "FileDescription:${description^}" "LegalCopyright:$copyright" \
    "OriginalFilename:$name" "InternalName:${name%.exe}"; do
    grep -qxF "      VALUE \"${value%%:*}\", \"${value#*:}\"" <<<"$resource" ||
      fail "$name: its version resource lacks ${value%%:*} \"${value#*:}\""
  done
  echo "$name: DYNAMIC_BASE NX_COMPAT; version resource $version, \"${description^}\""
  # Linked statically (zlib too): it needs only DLLs that every Windows has.
  for dll in $(awk '/DLL Name:/ {print tolower($3)}' <<<"$pe"); do
    case $dll in
      kernel32.dll | msvcrt.dll | shell32.dll | shlwapi.dll | bcrypt.dll) ;;
      *) fail "$name needs $dll, which is no system DLL" ;;
    esac
  done
  echo "$name: only system DLLs"
done
echo "== the unpacked .zip under Wine"
tests/e2e/under-wine.sh "$unpacked" "$root/tools/check-packages.sh" --run-unpacked "$unpacked" \
  "$version" || fail "the unpacked programs failed under Wine"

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
