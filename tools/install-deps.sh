#!/usr/bin/env bash
# Installs, by Debian package name, whatever the build and the tests need that is missing:
# the native toolchain (CMake, g++, Ninja), zlib and OpenSSL's libcrypto (quernix-report's
# digests; zlib also for the Windows build), xmllint (its datafile checked against the DTD), the
# header-only nlohmann-json (also for the Windows build), GoogleTest, clang with its sanitizer and fuzzer runtimes and clang-tidy,
# the package checks (lintian, hardening-check from devscripts, man), the benchmarks (Google
# Benchmark, hyperfine, time), a UTF-8 locale for the terminal tests, trash-cli (the trash tests
# of quernix-torol list and restore with its trash-list and trash-restore), and for the Windows
# build mingw-w64 (with its binutils: windres compiles the version resources, objdump and windres
# read them back in the package check) and 32-bit Wine. Wine with its i386 libraries is about 1 GB to download; only
# the end-to-end run under Wine needs it (without Wine it is left out).
# Run as root.
set -euo pipefail

packages=(cmake g++ ninja-build libgtest-dev nlohmann-json3-dev zlib1g-dev libssl-dev
  libz-mingw-w64-dev libxml2-utils
  clang clang-tidy libclang-rt-14-dev
  dpkg-dev unzip man-db lintian devscripts locales
  libbenchmark-dev hyperfine time trash-cli
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine
  wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update
apt-get install -y "${missing[@]}"
