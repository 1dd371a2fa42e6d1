#!/usr/bin/env bash
# Installs, by Debian package name, whatever the build and the tests need that is missing:
# the native toolchain and GoogleTest, clang with its sanitizer and fuzzer runtimes and
# clang-tidy, and for the Windows build mingw-w64 and 32-bit Wine.
# Run as root.
set -euo pipefail

packages=(cmake g++ make libgtest-dev clang clang-tidy libclang-rt-14-dev dpkg-dev unzip man-db
  g++-mingw-w64-i686 wine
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
