#!/usr/bin/env bash
# Installs everything the build, the tests and the program need (Debian 12); with "fuzz", also clang and its
# fuzzing runtime for the fuzz targets (scripts/fuzz.sh).
# Quick when all is present: apt is only called for packages that are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
    libqt6sql6-sqlite libxlsxwriter-dev libminizip-dev libsodium-dev libxrandr-dev libbenchmark-dev libsqlite3-dev
    fonts-tlwg-garuda-ttf fonts-tlwg-loma-ttf fonts-tlwg-norasi-ttf desktop-file-utils poppler-utils)
if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
