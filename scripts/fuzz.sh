#!/usr/bin/env bash
# Fuzzes the frame gatherer and decoder (frames), the keypad parser (keypad) or the workbook reader (workbook), or
# each in turn (all), for SECONDS each (default 300). Installs what it needs (clang and libFuzzer's runtime),
# builds the targets with clang into ./build-fuzz, and keeps what each run finds in ./fuzz-found/TARGET.
# Usage: scripts/fuzz.sh frames|keypad|workbook|all [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-}"
seconds="${2:-300}"
case "$which" in
    frames | keypad | workbook) targets=("$which") ;;
    all) targets=(frames keypad workbook) ;;
    *)
        echo "Usage: scripts/fuzz.sh frames|keypad|workbook|all [SECONDS]" >&2
        exit 2
        ;;
esac
scripts/setup.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DOVEX_FUZZ=ON -DOVEX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
for target in "${targets[@]}"; do
    found="fuzz-found/$target"
    mkdir -p "$found"
    options=(-max_total_time="$seconds")
    case "$target" in
        frames) options+=(-max_len=4096) ;;
        keypad) options+=(-max_len=1024) ;;
        workbook) options+=(-max_len=32768 -rss_limit_mb=2048) ;;
    esac
    echo "fuzz_$target for $seconds s: new inputs in $found, a crash as crash-* in $PWD"
    "build-fuzz/fuzz/fuzz_$target" "${options[@]}" "$found" "fuzz/corpus/$target"
done
