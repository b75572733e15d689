#!/usr/bin/env bash
# Benchmark of ZEF on the largest script it accepts, beside cat.
#
#   bench/zef_bench.sh [BUILD_DIR]      (default: build/default)
#   RUNS=200 bench/zef_bench.sh         (timed runs per command; default 100)
#
# Builds ZEF in BUILD_DIR, writes the maximal script (make_maximal_script.py:
# 3,999 labels, 3,999 label references, 738 EQUs, 25 blocks of 8 nested IFs,
# assignments of 47 operands, a 65,535-byte scenario file), checks that ZEF
# compiles it, then times, in one hyperfine run, ZEF compiling it, its floors
# and cat printing it. The floor (zef_floor.cpp, built here with the system's
# C++ compiler) does what any compiler of the script must: reads it, echoes
# it, and writes 65,535 bytes into a new file that it renames over the
# output; the synced floor also syncs that file before the rename, as ZEF
# does before it replaces its output. All write the script to standard
# output, which goes to /dev/null. Wall time is hyperfine's mean and minimum
# over RUNS runs after warm-up runs, CPU time its user and system time; peak
# memory is the maximum resident set size that /usr/bin/time reports;
# instructions are callgrind's count of one run (when valgrind is
# installed; repeatable, unlike times on a shared machine).
# Targets: ZEF within 2x of cat, peak RSS under 4 MiB (4096 KiB).
#
# Needs: cmake, a C++ compiler, python3, hyperfine, bc, and GNU time at
# /usr/bin/time (Debian package "time"); valgrind for the instruction counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-100}

for tool in python3 hyperfine bc /usr/bin/time "${CXX:-c++}"; do
  command -v "$tool" >/dev/null || { echo "zef_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target ZEF >/dev/null
zef=$build/compiler/ZEF

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"${CXX:-c++}" -O2 -static-libstdc++ -static-libgcc -o "$work/zef_floor" "$root/bench/zef_floor.cpp"
python3 "$root/bench/make_maximal_script.py" "$work/max.zef"
summary=$("$zef" "$work/max.zef" "$work/max.scn" | tail -n 3)
expected=$'Total length (bytes) : 65535\nNumber of labels : 3999\nCompilation Successful'
if [[ $summary != "$expected" ]]; then
  echo "zef_bench: the maximal script did not compile as it should:" >&2
  echo "$summary" >&2
  exit 1
fi

hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/times.json" \
  "$zef $work/max.zef $work/out.scn" "$work/zef_floor --sync $work/max.zef $work/floor.scn" \
  "$work/zef_floor $work/max.zef $work/floor.scn" "cat $work/max.zef" >/dev/null 2>&1

# Mean, minimum, user and system time of each command, in milliseconds.
read -r zef_mean zef_min zef_user zef_sys sync_mean sync_min sync_user sync_sys \
  floor_mean floor_min floor_user floor_sys cat_mean cat_min cat_user cat_sys < <(python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(" ".join(f"{r[k] * 1000:.2f}" for r in results for k in ("mean", "min", "user", "system")))
PY
)

peak_rss() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
  tail -n 1 "$work/rss"
}
zef_rss=$(peak_rss "$zef" "$work/max.zef" "$work/out.scn")
sync_rss=$(peak_rss "$work/zef_floor" --sync "$work/max.zef" "$work/floor.scn")
floor_rss=$(peak_rss "$work/zef_floor" "$work/max.zef" "$work/floor.scn")
cat_rss=$(peak_rss cat "$work/max.zef")

# Instructions of one run, in millions.
instructions() {
  if ! command -v valgrind >/dev/null; then
    echo "-"
    return
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{printf "%.2f M", $1 / 1e6}'
}
zef_ir=$(instructions "$zef" "$work/max.zef" "$work/out.scn")
sync_ir=$(instructions "$work/zef_floor" --sync "$work/max.zef" "$work/floor.scn")
floor_ir=$(instructions "$work/zef_floor" "$work/max.zef" "$work/floor.scn")
cat_ir=$(instructions cat "$work/max.zef")

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Script: $(wc -l <"$work/max.zef") lines, $(wc -c <"$work/max.zef") bytes; scenario file 65535 bytes, 3999 labels."
echo "Wall and CPU time over $runs runs (hyperfine, one run of all four); peak RSS from /usr/bin/time;"
echo "instructions from callgrind."
echo
echo "| command | mean ms | min ms | user ms | system ms | peak RSS KiB | instructions |"
echo "|---|---|---|---|---|---|---|"
echo "| ZEF max.zef out.scn | $zef_mean | $zef_min | $zef_user | $zef_sys | $zef_rss | $zef_ir |"
echo "| floor, synced: echo, write 65,535 bytes, sync, rename | $sync_mean | $sync_min | $sync_user | $sync_sys | $sync_rss | $sync_ir |"
echo "| floor: echo, write 65,535 bytes, rename | $floor_mean | $floor_min | $floor_user | $floor_sys | $floor_rss | $floor_ir |"
echo "| cat max.zef | $cat_mean | $cat_min | $cat_user | $cat_sys | $cat_rss | $cat_ir |"
echo
ratio() { printf '%.1fx' "$(echo "$1 / $2" | bc -l)"; }
echo "ZEF / cat: $(ratio "$zef_mean" "$cat_mean") mean, $(ratio "$zef_min" "$cat_min") min (target: at most 2x)."
echo "ZEF / synced floor: $(ratio "$zef_mean" "$sync_mean") mean, $(ratio "$zef_min" "$sync_min") min;" \
  "synced floor / cat: $(ratio "$sync_mean" "$cat_mean") mean, $(ratio "$sync_min" "$cat_min") min."
echo "ZEF peak RSS $zef_rss KiB (target: under 4096 KiB)."
