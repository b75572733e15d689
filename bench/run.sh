#!/usr/bin/env bash
# Every benchmark of the project: ZEF on the maximal script, ZEFCHECK beside
# it, dot drawing ZEFCHECK's graph of it, ZEFCHECK's language server on a
# changing script, what the folder's sync costs, then the voice tools. Same
# arguments as the scripts: [BUILD_DIR] (default build/default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/zef_bench.sh" "$@"
echo
"$here/zefcheck_bench.sh" "$@"
echo
"$here/graph_bench.sh" "$@"
echo
"$here/lsp_bench.sh" "$@"
echo
"$here/folder_sync_bench.sh" "$@"
echo
"$here/voice_bench.sh" "$@"
