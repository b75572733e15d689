#!/usr/bin/env bash
# What syncing the output's folder costs: ZEF (which syncs its output, then
# the folder after the new name is in place) beside its floor synced as ZEF
# was before (the file only) and as ZEF is now (the file and the folder), on
# the maximal script; one hyperfine run.
#
#   bench/folder_sync_bench.sh [BUILD_DIR]   (default: build/default)
#   RUNS=200 bench/folder_sync_bench.sh      (timed runs per command; default 100)
#
# Needs: cmake, a C++ compiler, python3 and hyperfine.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-100}

for tool in python3 hyperfine "${CXX:-c++}"; do
  command -v "$tool" >/dev/null || { echo "folder_sync_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target ZEF >/dev/null
zef=$build/compiler/ZEF
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -O2 -o "$work/zef_floor" "$root/bench/zef_floor.cpp"
python3 "$root/bench/make_maximal_script.py" "$work/max.zef"

hyperfine -N --runs "$runs" --warmup 5 --export-json "$work/times.json" \
  "$zef $work/max.zef $work/out.scn" \
  "$work/zef_floor --sync $work/max.zef $work/floor.scn" \
  "$work/zef_floor --sync-folder $work/max.zef $work/floor.scn" >/dev/null 2>&1

python3 - "$work/times.json" <<'PY'
import json, sys
names = ["ZEF max.zef out.scn (file and folder synced)",
         "floor: write, sync the file, rename",
         "floor: write, sync the file, rename, sync the folder"]
results = json.load(open(sys.argv[1]))["results"]
print("| command | mean ms | min ms | system ms |")
print("|---|---|---|---|")
for name, r in zip(names, results):
    print(f"| {name} | {r['mean']*1000:.2f} | {r['min']*1000:.2f} | {r['system']*1000:.2f} |")
floor, folder = results[1]["mean"], results[2]["mean"]
print(f"\nThe folder's sync adds {1000*(folder-floor):.2f} ms to the floor's mean "
      f"({100*(folder-floor)/floor:.0f} %).")
PY
