#!/usr/bin/env bash
# Benchmark of ZEF on the largest script it accepts, beside cat.
#
#   bench/zef_bench.sh [BUILD_DIR]      (default: build/default)
#   RUNS=200 bench/zef_bench.sh         (timed runs per command; default 100)
#
# Builds ZEF in BUILD_DIR, writes the maximal script (make_maximal_script.py:
# 3,999 labels, 3,999 label references, 738 EQUs, 25 blocks of 8 nested IFs,
# assignments of 47 operands, a 65,535-byte scenario file), checks that ZEF
# compiles it, then times ZEF compiling it and cat printing it. Both write the
# script to standard output (ZEF echoes it), which goes to /dev/null. Wall
# time is hyperfine's mean and minimum over RUNS runs after warm-up runs; peak
# memory is the maximum resident set size that /usr/bin/time reports.
# Targets: ZEF within 3x of cat, peak RSS under 4 MiB (4096 KiB).
#
# Needs: cmake, python3, hyperfine, and GNU time at /usr/bin/time (Debian
# package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-100}

for tool in python3 hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "zef_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target ZEF >/dev/null
zef=$build/compiler/ZEF

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_maximal_script.py" "$work/max.zef"
summary=$("$zef" "$work/max.zef" "$work/max.scn" | tail -n 3)
expected=$'Total length (bytes) : 65535\nNumber of labels : 3999\nCompilation Successful'
if [[ $summary != "$expected" ]]; then
  echo "zef_bench: the maximal script did not compile as it should:" >&2
  echo "$summary" >&2
  exit 1
fi

hyperfine -N --warmup 10 --runs "$runs" --export-json "$work/times.json" \
  "$zef $work/max.zef $work/out.scn" "cat $work/max.zef" >/dev/null 2>&1

# Mean and minimum wall time of each command, in milliseconds.
read -r zef_mean zef_min cat_mean cat_min < <(python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(" ".join(f"{r[k] * 1000:.2f}" for r in results for k in ("mean", "min")))
PY
)

peak_rss() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
  tail -n 1 "$work/rss"
}
zef_rss=$(peak_rss "$zef" "$work/max.zef" "$work/out.scn")
cat_rss=$(peak_rss cat "$work/max.zef")

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Script: $(wc -l <"$work/max.zef") lines, $(wc -c <"$work/max.zef") bytes; scenario file 65535 bytes, 3999 labels."
echo "Wall time over $runs runs (hyperfine); peak RSS from /usr/bin/time."
echo
echo "| command | mean ms | min ms | peak RSS KiB |"
echo "|---|---|---|---|"
echo "| ZEF max.zef out.scn | $zef_mean | $zef_min | $zef_rss |"
echo "| cat max.zef | $cat_mean | $cat_min | $cat_rss |"
echo
ratio=$(echo "$zef_mean / $cat_mean" | bc -l)
printf 'ZEF / cat (mean): %.1fx (target: at most 3x); ZEF peak RSS %s KiB (target: under 4096 KiB)\n' \
  "$ratio" "$zef_rss"
