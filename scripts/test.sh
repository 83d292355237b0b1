#!/usr/bin/env bash
# Sets everything up, builds, runs every test, then installs into a temporary prefix and starts the installed
# programs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..
scripts/install_check.sh
