#!/usr/bin/env bash
# Benchmark of ZEFCHECK's flow graph of the largest script ZEF accepts, as
# Graphviz's dot renders it.
#
#   bench/graph_bench.sh [BUILD_DIR]      (default: build/default)
#   RUNS=5 bench/graph_bench.sh           (timed runs of dot; default 3)
#
# Builds ZEFCHECK in BUILD_DIR, writes the maximal script
# (make_maximal_script.py), writes its graph with --graph (which draws the
# compact form for a script this large) and times `dot -Tsvg` on it: wall
# time (the mean and the slowest of RUNS runs), CPU time and peak memory from
# GNU time. Target: under 10 s. The full form of the same script is not
# timed: dot does not finish it in minutes.
#
# Needs: cmake, python3, dot (Graphviz), and GNU time at /usr/bin/time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-3}

for tool in python3 dot /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "graph_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target ZEFCHECK >/dev/null
zefcheck=$build/zefcheck/ZEFCHECK

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_maximal_script.py" "$work/max.zef"
"$zefcheck" --graph "$work/max.zef" >"$work/max.dot" 2>/dev/null || {
  echo "graph_bench: ZEFCHECK finds an error in the maximal script" >&2
  exit 1
}
grep -q 'rank=same' "$work/max.dot" || {
  echo "graph_bench: --graph did not choose the compact form" >&2
  exit 1
}
nodes=$(grep -c '^ *n[0-9]* \[label=' "$work/max.dot")
edges=$(grep -c -- ' -> ' "$work/max.dot")

total=0
slowest=0
for ((run = 1; run <= runs; run++)); do
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" dot -Tsvg "$work/max.dot" -o "$work/max.svg"
  read -r wall user system rss <"$work/time"
  total=$(echo "$total + $wall" | bc -l)
  if (($(echo "$wall > $slowest" | bc -l))); then slowest=$wall; fi
done
grep -q '<svg' "$work/max.svg"

echo "Script: $(wc -l <"$work/max.zef") lines; compact graph: $nodes nodes, $edges edges."
echo
echo "| dot -Tsvg | mean s | slowest s | user s | system s | peak RSS KiB |"
echo "|---|---|---|---|---|---|"
printf '| compact graph | %.2f | %.2f | %s | %s | %s |\n' "$(echo "$total / $runs" | bc -l)" \
  "$slowest" "$user" "$system" "$rss"
printf 'Slowest render: %.2f s (target: under 10 s)\n' "$slowest"
