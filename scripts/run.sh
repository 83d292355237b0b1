#!/usr/bin/env bash
# Sets everything up, builds, creates the installation in ./run on first use, and starts the program.
# Usage: scripts/run.sh [receive]   (receive starts the second edition)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/setup.sh
scripts/build.sh
mkdir -p run
cd run
[ -f db/Q740KAVO12.sqlite ] || "$top/build/Ovex_Link_Setup" .
if [ "${1:-}" = "receive" ]; then
    exec "$top/build/Ovex_Link_Receive"
fi
exec "$top/build/Ovex_Link"
