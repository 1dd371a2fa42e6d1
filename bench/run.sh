#!/usr/bin/env bash
# Builds the Release program and the benchmarks, makes the corpora, and prints every figure
# beside its limit: whole processes with hyperfine (median of several runs), peak memory with
# /usr/bin/time -v, the inner loops with Google Benchmark. Needs hyperfine and time (Debian
# packages of those names) and libbenchmark-dev.
#   bench/run.sh [RUNS] [all|lookups|floors]
# lookups: the lookup index, its growth and the inner loops; floors: every program beside the
# I/O floor of its workload (cksum or cat of the same files, in the same sitting), and
# quernix.exe under Wine (needs wine and the mingw-w64 cross compiler) beside the native build.
# QUERNIX=/path/to/quernix times another build of the program (an older one, say) against the
# same corpora; REPORT=, ADD=, TOROL= and QUERNIX_EXE= the same for quernix-report, quernix-add,
# quernix-torol and the Windows build. The corpora, the Wine prefix and its server go when the
# script ends.
set -euo pipefail
runs=${1:-5}
group=${2:-all}
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && cmake --workflow --preset bench >/dev/null)
bin=$root/build/bench
quernix=${QUERNIX:-$bin/quernix}
report=${REPORT:-$bin/quernix-report}
add=${ADD:-$bin/quernix-add}
torol=${TOROL:-$bin/quernix-torol}
gen=$bin/bench/gen_corpus
work=$(mktemp -d)
wine_server=
cleanup() {
  if [ -n "$wine_server" ]; then WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# median SECONDS of a command, from hyperfine's JSON
median() {
  hyperfine --runs "$runs" --warmup "$((runs > 1 ? 1 : 0))" --style none --export-json "$work/h.json" "$@" >/dev/null 2>"$work/h.err"
  sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$work/h.json" | head -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# compare DIR TARGET LIMIT_COMMAND: quernix '*.CAS' in DIR beside the limit command, run there.
# Three rounds of the two, one after the other, so that a machine that slows down or speeds up
# meanwhile tilts no ratio much; the round with the middle ratio is shown.
compare() {
  local q limit rounds=()
  for _ in 1 2 3; do
    q=$(median "cd $1 && $quernix '*.CAS' > /dev/null")
    limit=$(median "cd $1 && $3")
    rounds+=("$(ratio "$q" "$limit") $q $limit")
  done
  read -r r q limit < <(printf '%s\n' "${rounds[@]}" | sort -n | sed -n 2p)
  echo "quernix: ${q}s   cat limit: ${limit}s   ratio: $r   (target <= $2; rounds: $(printf '%s\n' "${rounds[@]}" | cut -d' ' -f1 | paste -sd' '))"
}

lookups() {
# Every corpus is made first: a catalogue is answered from its index only once its times are
# older than the 2 s in which a file system may keep them (a younger one may still change
# unseen), so one wait ages them all. age DIR... waits for the catalogues copied into them.
"$gen" scan "$work/scan" 20000 1000
"$gen" lookup "$work/lookup" 100 100000
"$gen" found "$work/found" 100 100000
"$gen" lookup "$work/many" 10000 100000
"$gen" named "$work/torol" 10000 100000
age() { sleep 2.2; }
age

echo "== scan-heavy: 20,000 images of 2 to 64 KiB, 1,000-record catalogue holding every raw CRC"
echo "corpus: $(du -sh --apparent-size "$work/scan" | cut -f1)"
# cat of every image, then of the catalogue once per lookup, in one process
compare "$work/scan" 1.5 "{ ls ./*.CAS; yes quernixa.txt | head -n 20000; } | xargs -d '\\n' cat > /dev/null"

echo "== shell-expanded: the same corpus as one argument per image, beside the quoted pattern"
expanded=$(median "cd $work/scan && $quernix *.CAS > /dev/null")
quoted=$(median "cd $work/scan && $quernix '*.CAS' > /dev/null")
echo "quernix *.CAS: ${expanded}s   quernix '*.CAS': ${quoted}s   ratio: $(ratio "$expanded" "$quoted")   (target <= 1.2)"

echo "== lookup-heavy: 100 images in no record, 100,000-record catalogue older than the run"
echo "catalogue: $(du -h --apparent-size "$work/lookup/quernixa.txt" | cut -f1)"
compare "$work/lookup" 0.1 "yes quernixa.txt | head -n 100 | xargs -d '\\n' cat > /dev/null"

echo "== many lookups: 10,000 images in no record, the same catalogue, beside one cat of it all"
compare "$work/many" 3 "cat quernixa.txt ./*.CAS > /dev/null"

echo "== just touched: the lookup-heavy catalogue changed right before the run is read afresh"
(cd "$work/lookup" && "$quernix" '*.CAS' > "$work/old.out")
aged=$(median "cd $work/lookup && $quernix '*.CAS' > /dev/null")
fresh=$(median "cd $work/lookup && touch quernixa.txt && $quernix '*.CAS' > $work/fresh.out")
cmp -s "$work/old.out" "$work/fresh.out" && same=same || same=DIFFERENT
echo "touched: ${fresh}s   older: ${aged}s   output: $same   (touched: read afresh each time)"
age

echo "== quernix-torol: a dry run over the batch of 10,000 lines that a scan of 10,000 images"
echo "   found in a 100,000-record catalogue wrote, beside that scan (three rounds, as above)"
rounds=()
for _ in 1 2 3; do
  s=$(median "cd $work/torol && $quernix '*.CAS' > /dev/null")
  (cd "$work/torol" && "$quernix" '*.CAS' > /dev/null)  # the batch the dry runs read
  t=$(median "cd $work/torol && $torol > /dev/null")
  rounds+=("$(ratio "$t" "$s") $t $s")
done
read -r r t s < <(printf '%s\n' "${rounds[@]}" | sort -n | sed -n 2p)
lines=$(grep -c '^DEL' "$work/torol/torol.bat")
echo "quernix-torol: ${t}s   scan: ${s}s   ratio: $r   (target <= 1.5; ${lines} lines;" \
  "rounds: $(printf '%s\n' "${rounds[@]}" | cut -d' ' -f1 | paste -sd' '))"

echo "== found-heavy: 100 images, each found in a record at a random place of the 100,000"
found=$(median "cd $work/found && $quernix '*.CAS' > /dev/null")
lookup=$(median "cd $work/lookup && $quernix '*.CAS' > /dev/null")
echo "quernix: ${found}s   lookup-heavy: ${lookup}s   ratio: $(ratio "$found" "$lookup")   (half the bytes read)"

echo "== peak memory (maximum resident set)"
peak() { /usr/bin/time -v "$quernix" '*.CAS' 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
"$gen" scan "$work/few" 2000 1000
age
cd "$work/few" && few=$(peak)
cd "$work/scan" && many=$(peak)
cd "$work/lookup" && big=$(peak)
size=$(($(stat -c %s "$work/lookup/quernixa.txt") / 1024))
echo "2,000 images: ${few} KiB   20,000 images: ${many} KiB   (target: flat)"
echo "100,000-record catalogue of ${size} KiB: ${big} KiB   (target <= $((16 * 1024 + size)) KiB)"

echo "== report: 10,000 images against the 100,000-record catalogue, beside cat of the same bytes"
"$gen" found "$work/report" 10000 100000
echo "corpus: $(du -sh --apparent-size "$work/report" | cut -f1)"
rounds=()
for _ in 1 2 3; do
  r=$(median -i "cd $work/report && $report --tsv --missing > /dev/null 2>&1")
  limit=$(median "cd $work/report && cat ./*.CAS quernixa.txt > /dev/null")
  rounds+=("$(ratio "$r" "$limit") $r $limit")
done
read -r ratio_r r limit < <(printf '%s\n' "${rounds[@]}" | sort -n | sed -n 2p)
echo "quernix-report: ${r}s   cat limit: ${limit}s   ratio: $ratio_r   (target <= 1.3)"

echo "== report peak memory: flat in the images; the index about 6 bytes a record plus the catalogue"
report_peak() { { /usr/bin/time -v "$report" --missing "$@" 2>&1 >/dev/null || true; } | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
cd "$work/few" && few=$(report_peak)
cd "$work/scan" && many=$(report_peak)
echo "2,000 images: ${few} KiB   20,000 images: ${many} KiB   (target: flat)"
"$gen" lookup "$work/tiny" 0 1
cd "$work/lookup" && big=$(report_peak)
cd "$work/tiny" && base=$(report_peak "$work/lookup")
bytes=$(stat -c %s "$work/lookup/quernixa.txt")
echo "100,000 records: $((big - base)) KiB above a 1-record catalogue, for $((bytes / 1024)) KiB of" \
  "catalogue: $(awk -v d="$(((big - base) * 1024 - bytes))" 'BEGIN { printf "%.0f", d / 100000 }')" \
  "bytes a record besides its bytes   (target: about 6)"

echo "== growth: images in no record against catalogues of three sizes (median time, peak memory)"
echo "   (each cell: quernix, then quernix-report --missing, which must grow with images + records)"
# One set of images per count; the catalogue of each size is put beside them in turn. The big
# cells read gigabytes, so they get fewer runs.
for images in 100 1000 10000; do "$gen" lookup "$work/grow$images" "$images" 1; done
for records in 1000 10000 100000; do "$gen" lookup "$work/cat$records" 0 "$records"; done
printf '%-16s' "records \\ images"
for images in 100 1000 10000; do printf '%24s%24s' "$images" "report $images"; done
echo
for records in 1000 10000 100000; do
  printf '%-16s' "$records"
  for images in 100 1000 10000; do cp "$work/cat$records/quernixa.txt" "$work/grow$images/"; done
  age
  for images in 100 1000 10000; do
    dir=$work/grow$images
    cell_runs=$runs
    if ((records * images >= 100000000)); then cell_runs=1; elif ((records * images >= 10000000)); then cell_runs=3; fi
    t=$(runs=$cell_runs median "cd $dir && $quernix '*.CAS' > /dev/null")
    m=$(cd "$dir" && peak)
    rt=$(median -i "cd $dir && $report --missing > /dev/null 2>&1")
    rm_=$(cd "$dir" && report_peak)
    printf '%24s' "$(awk -v t="$t" 'BEGIN { printf "%.3fs", t }') ${m} KiB"
    printf '%24s' "$(awk -v t="$rt" 'BEGIN { printf "%.3fs", t }') ${rm_} KiB"
  done
  echo
done

echo "== inner loops"
"$bin/bench/inner_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  2>/dev/null | grep -E '^(Benchmark|BM_.*_median)'
}

# ratio3 NAME TARGET COMMAND LIMIT_COMMAND: three rounds of the two, the middle ratio shown.
ratio3() {
  local a b rounds=()
  for _ in 1 2 3; do
    a=$(median "$3")
    b=$(median "$4")
    rounds+=("$(ratio "$a" "$b") $a $b")
  done
  read -r r a b < <(printf '%s\n' "${rounds[@]}" | sort -n | sed -n 2p)
  echo "$1: ${a}s   floor: ${b}s   ratio: $r   (target <= $2; rounds: $(printf '%s\n' "${rounds[@]}" | cut -d' ' -f1 | paste -sd' '))"
}

floors() {
  echo "== floors: 100,000 images of 2 to 64 KiB, 100,000-record catalogue holding every raw CRC"
  "$gen" scan "$work/big" 100000 100000
  "$gen" found "$work/wide" 1000 1000000
  "$gen" found "$work/add" 10000 1000000
  "$gen" found "$work/hashes" 10000 100000
  "$gen" lookup "$work/wine" 10000 100000
  age() { sleep 2.2; }
  age
  echo "corpus: $(du -sh --apparent-size "$work/big" | cut -f1)"
  # cksum reads and sums every byte of every image, and the catalogue once.
  local floor="find . -maxdepth 1 -name '*.CAS' -print0 | xargs -0 cksum quernixa.txt > /dev/null"
  ratio3 "quernix" 1.9 "cd $work/big && $quernix '*.CAS' > /dev/null" "cd $work/big && $floor"
  ratio3 "quernix-report" 1.2 "cd $work/big && $report > /dev/null 2>&1 || true" \
    "cd $work/big && $floor"

  echo "== quernix-report: 1,000 images against a 1,000,000-record catalogue"
  echo "catalogue: $(du -h --apparent-size "$work/wide/quernixa.txt" | cut -f1)"
  ratio3 "quernix-report" 3 "cd $work/wide && $report > /dev/null 2>&1 || true" \
    "cd $work/wide && cat ./*.CAS quernixa.txt > /dev/null"
  ratio3 "quernix-report --missing --json (floor: the same rows as --tsv)" 1.3 \
    "cd $work/wide && $report --missing --json > /dev/null 2>&1 || true" \
    "cd $work/wide && $report --missing --tsv > /dev/null 2>&1 || true"
  echo "rows: $(cd "$work/wide" && { "$report" --missing --json 2>/dev/null || true; } | wc -l)"

  echo "== quernix-report --hashes: 10,000 images, CRC32, MD5 and SHA-1 of each whole file"
  echo "corpus: $(du -sh --apparent-size "$work/hashes" | cut -f1)"
  ratio3 "quernix-report --tsv --hashes (floor: the same run without)" 2 \
    "cd $work/hashes && $report --tsv --hashes > /dev/null 2>&1 || true" \
    "cd $work/hashes && $report --tsv > /dev/null 2>&1 || true"

  echo "== quernix-add dry run: 10,000 images against a 1,000,000-record catalogue"
  local size kib
  size=$(stat -c %s "$work/add/quernixa.txt")
  kib=$({ cd "$work/add" && /usr/bin/time -v "$add" . 2>&1 >/dev/null || true; } |
    sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "peak: ${kib} KiB for a catalogue of $((size / 1024)) KiB: $(ratio "$((kib * 1024))" "$size")×" \
    "  (target <= 1.3)"
  ratio3 "quernix-add" "(none)" "cd $work/add && $add . > /dev/null 2>&1 || true" \
    "cd $work/add && $floor"

  echo "== quernix.exe under Wine: 10,000 images in no record, 100,000-record catalogue"
  if ! command -v wine >/dev/null; then
    echo "no wine: skipped"
    return
  fi
  local exe=${QUERNIX_EXE:-}
  if [ -z "$exe" ]; then
    (cd "$root" && cmake --workflow --preset windows >/dev/null)
    exe=$root/build/windows/quernix.exe
  fi
  export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  wineboot -i >/dev/null 2>&1 && wineserver -w
  # One server for every run, so that none pays for Wine's start.
  wineserver -p && wine_server=1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  ratio3 "quernix.exe" 12 "cd $work/wine && wine $exe '*.CAS' > /dev/null" \
    "cd $work/wine && $quernix '*.CAS' > /dev/null"
  ratio3 "wine of a program that does nothing (the start alone)" "(none)" \
    "wine cmd /c exit > /dev/null" "cd $work/wine && $quernix '*.CAS' > /dev/null"
}

case $group in
  lookups) lookups ;;
  floors) floors ;;
  all) lookups && floors ;;
  *) echo "bench/run.sh: no group $group (all, lookups, floors)" >&2 && exit 2 ;;
esac
