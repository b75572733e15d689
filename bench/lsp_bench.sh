#!/usr/bin/env bash
# Benchmark of ZEFCHECK --lsp: a change to a 64 KiB script re-checked and its
# diagnostics published (see lsp_bench.cpp). Target: within 20 ms a change,
# memory constant per open document.
#
#   bench/lsp_bench.sh [BUILD_DIR]      (default: build/default)
#   CHANGES=2000 bench/lsp_bench.sh     (changes timed; default 500)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
cmake --build "$build" --target lsp_bench >/dev/null
"$build/bench/lsp_bench" "${CHANGES:-500}"
