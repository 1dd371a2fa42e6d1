#!/usr/bin/env bash
# How soon the page of quernix-report --html stands laid out in headless Chromium for 10,000
# images, beside the same rows written as plain HTML (the page's DOM once its script has built
# the table, its scripts taken out). Each page gets a probe at the end of its body that forces
# the layout and notes performance.now() in the title; the figure is the median of RUNS loads.
# Needs chromium and python3.
#   bench/page_open.sh REPORT [RUNS] [IMAGES]
set -euo pipefail
report=$(realpath "$1")
runs=${2:-7}
images=${3:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/cas" "$images" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
with open(os.path.join(root, "quernixa.txt"), "wb") as catalogue:
    for i in range(n):
        data = bytes([i % 200 + 1]) * (i // 200 + 1)
        size = 144 + len(data)
        header = bytes([0x11, size // 128 >> 8, size // 128 & 255, 0, size % 128]) + bytes(139)
        with open(os.path.join(root, f"g{i:05d}.cas"), "wb") as f:
            f.write(header + data)
        if i % 10 != 3:
            catalogue.write(f"J\xe1t\xe9k {i}\r\nG{i:05d}.CAS\r\n{sum(data)}\r\n".encode("cp1250"))
PY
(cd "$work/cas" && "$report" --html "$work/page.html" >/dev/null 2>&1) || true
browse() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/profile" \
    --dump-dom "file://$1" 2>/dev/null
}
browse "$work/page.html" >"$work/dom.html"
python3 - "$work" <<'PY'
import re, sys
work = sys.argv[1]
probe = ('<script>document.body.offsetHeight;'
         'document.title="T="+performance.now().toFixed(1);</script></body>')
def with_probe(text):
    at = text.rindex("</body>")
    return text[:at] + probe + text[at + 7:]
page = open(f"{work}/page.html", encoding="utf-8").read()
open(f"{work}/json.html", "w", encoding="utf-8").write(with_probe(page))
dom = open(f"{work}/dom.html", encoding="utf-8").read()
plain = re.sub(r"<script\b.*?</script>", "", dom, flags=re.S)
open(f"{work}/plain.html", "w", encoding="utf-8").write("<!DOCTYPE html>\n" + with_probe(plain))
PY
median_ms() {
  for _ in $(seq "$runs"); do
    browse "$1" | sed -n 's/.*<title>T=\([0-9.]*\)<.*/\1/p'
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
echo "$images images, median of $runs loads, ms until laid out:"
echo "  JSON rows built by the page's script: $(median_ms "$work/json.html")"
echo "  the same rows as plain HTML:          $(median_ms "$work/plain.html")"
