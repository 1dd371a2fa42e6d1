#!/usr/bin/env bash
# Writes the sample collection into the folder given (default: collection/ beside this script):
# a few synthetic CAS images and a catalogue that knows some of them. Only bash and coreutils.
set -euo pipefail
out=${1:-"$(dirname "$0")/collection"}
mkdir -p "$out"

# byte N COUNT: COUNT copies of the byte N (0-255)
byte() { head -c "$2" /dev/zero | tr '\0' "\\$(printf '%03o' "$1")"; }

# cas FILE BLKNUM BLKMAR DATABYTE: a CAS image declaring BLKNUM*128+BLKMAR bytes, its data bytes
# all DATABYTE, so its raw CRC is (size - 144) * DATABYTE.
cas() {
  local file=$1 blknum=$2 blkmar=$3 data=$4
  local size=$((blknum * 128 + blkmar))
  {
    printf '\x11'
    printf "\\x$(printf '%02x' $((blknum >> 8)))\\x$(printf '%02x' $((blknum & 255)))"
    printf "\\x$(printf '%02x' $((blkmar >> 8)))\\x$(printf '%02x' $((blkmar & 255)))"
    byte 0 139
    if ((size > 144)); then byte "$data" $((size - 144)); fi
  } >"$out/$file"
}

cas BOMBAZO.CAS 2 16 3     # raw CRC 128 * 3 = 384, in the catalogue
cas KALAND.CAS 8 0 5       # raw CRC 880 * 5 = 4400, in the catalogue
cas UJJATEK.CAS 1 17 42    # raw CRC 42, not yet in the catalogue
cas URES.CAS 0 0 0         # an empty header
printf 'Not a cassette image.\r\n' >"$out/LEIRAS.CAS"

# The catalogue: full name (code page 1250), file name, raw CRC; CR LF line ends.
printf '%s\r\n' \
  $'Bomb\xE1z\xF3 B\xE9la' BOMBAZO.CAS 384 \
  $'\xC1rv\xEDzt\xFBr\xF5 kaland' KALAND.CAS 4400 \
  $'T\xFCk\xF6rf\xFAr\xF3g\xE9p' TUKOR.CAS 1234 >"$out/quernixa.txt"
