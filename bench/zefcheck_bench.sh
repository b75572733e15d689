#!/usr/bin/env bash
# Benchmark of ZEFCHECK on the largest script ZEF accepts, beside ZEF.
#
#   bench/zefcheck_bench.sh [BUILD_DIR]      (default: build/default)
#   RUNS=200 bench/zefcheck_bench.sh         (timed runs per command; default 100)
#
# Builds ZEF and ZEFCHECK in BUILD_DIR, writes the maximal script
# (make_maximal_script.py), checks that ZEFCHECK finds no error in it (it
# warns of the statements after its GOTOs that no label reaches), then times
# ZEF compiling it and ZEFCHECK checking it. Both write to /dev/null (ZEF
# its echo, ZEFCHECK its warnings). Wall time is hyperfine's mean and minimum
# over RUNS runs after warm-up runs; CPU time is hyperfine's user and system
# time; peak memory is the maximum resident set size that /usr/bin/time
# reports. Target: ZEFCHECK within 2x of ZEF's time.
#
# Needs: cmake, python3, hyperfine, and GNU time at /usr/bin/time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-100}

for tool in python3 hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "zefcheck_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target ZEF ZEFCHECK >/dev/null
zef=$build/compiler/ZEF
zefcheck=$build/zefcheck/ZEFCHECK

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_maximal_script.py" "$work/max.zef"
if ! "$zefcheck" "$work/max.zef" 2>/dev/null; then
  echo "zefcheck_bench: ZEFCHECK finds an error in the maximal script" >&2
  exit 1
fi

hyperfine -N --warmup 10 --runs "$runs" --export-json "$work/times.json" \
  "$zef $work/max.zef $work/out.scn" "$zefcheck $work/max.zef" >/dev/null 2>&1

# Mean, minimum, user and system time of each command, in milliseconds.
read -r zef_mean zef_min zef_user zef_system check_mean check_min check_user check_system \
  < <(python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(" ".join(f"{r[k] * 1000:.2f}" for r in results for k in ("mean", "min", "user", "system")))
PY
)

peak_rss() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/rss"
}
zef_rss=$(peak_rss "$zef" "$work/max.zef" "$work/out.scn")
check_rss=$(peak_rss "$zefcheck" "$work/max.zef")

echo "Script: $(wc -l <"$work/max.zef") lines, $(wc -c <"$work/max.zef") bytes."
echo "Wall and CPU time over $runs runs (hyperfine); peak RSS from /usr/bin/time."
echo
echo "| command | mean ms | min ms | user ms | system ms | peak RSS KiB |"
echo "|---|---|---|---|---|---|"
echo "| ZEF max.zef out.scn | $zef_mean | $zef_min | $zef_user | $zef_system | $zef_rss |"
echo "| ZEFCHECK max.zef | $check_mean | $check_min | $check_user | $check_system | $check_rss |"
echo
ratio=$(echo "$check_mean / $zef_mean" | bc -l)
cpu_ratio=$(echo "($check_user + $check_system) / ($zef_user + $zef_system)" | bc -l)
printf 'ZEFCHECK / ZEF: %.2fx wall (mean), %.2fx CPU (target: at most 2x)\n' "$ratio" "$cpu_ratio"
