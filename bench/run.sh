#!/usr/bin/env bash
# Every benchmark of the project: ZEF on the maximal script, ZEFCHECK beside
# it, ZEFCHECK's language server on a changing script, then the voice
# tools. Same arguments as the two scripts: [BUILD_DIR] (default build/default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/zef_bench.sh" "$@"
echo
"$here/zefcheck_bench.sh" "$@"
echo
"$here/lsp_bench.sh" "$@"
echo
"$here/voice_bench.sh" "$@"
