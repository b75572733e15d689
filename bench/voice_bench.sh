#!/usr/bin/env bash
# Benchmark of the voice tools against sox and cp.
#
#   bench/voice_bench.sh [BUILD_DIR]      (default: build/default)
#   RUNS=9 bench/voice_bench.sh           (best of RUNS timed runs; default 5)
#
# Builds DEPAKT, ENPAKT and make_tone in BUILD_DIR, then makes the largest
# input each tool accepts, in two kinds of sound:
#   ENPAKT: an 8-bit block with L = 16,777,215 (16,777,213 samples) of noise
#           and of speech-like sound, closed-loop (the default) and with
#           --open-loop;
#   DEPAKT: a packed block with L = 8,388,608 (the largest whose output length
#           fits the length field) of random codes, and ENPAKT's output of the
#           speech-like sound.
# sox does the same number of OKI ADPCM samples on the same data as headerless
# files (-t vox: encoding the samples ENPAKT codes, decoding the code bytes
# DEPAKT decodes, to 8-bit unsigned samples without dither), and cp copies the
# tool's input file. Wall time is the best of RUNS runs; peak memory is the
# maximum resident set size that /usr/bin/time reports. All files are written
# to a temporary folder, removed at the end.
#
# Then each tool beside its floor: DEPAKT beside cp of the file it writes,
# and beside that copy made durable as DEPAKT makes its own output (dd with
# conv=fsync: DEPAKT syncs its output before it replaces the old file), on
# blocks from 4 KiB to the largest (each run in turn with its floors); its
# decoder alone (decode_threads, in memory) at 1 to 8 threads; and both
# tools' cycles per sample at the clock rate that decode_threads measures.
# Then bench/voice_snr.sh prints the round-trip SNR table, and
# bench/voice_source_snr.sh the SNR against the 16-bit source and the speed on
# WAV files.
#
# Needs: cmake, sox, bc, dd, and GNU time at /usr/bin/time (Debian package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-5}

for tool in sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "voice_bench: $tool is needed" >&2; exit 1; }
done

cmake --build "$build" --target DEPAKT ENPAKT make_tone decode_threads >/dev/null
bin=$build/voice
helpers=$build/bench  # make_tone, decode_threads

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best wall time of `runs` runs of a command, in seconds.
best_time() {
  local best="" start end elapsed
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    elapsed=$(echo "$end - $start" | bc -l)
    if [[ -z $best ]] || (($(echo "$elapsed < $best" | bc -l))); then best=$elapsed; fi
  done
  echo "$best"
}

# Peak resident set size of one run of a command, in KiB.
peak_rss() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/rss"
}

# Inputs. Samples and codes for sox are cut from the same files.
max_pcm_samples=16777213
max_packed_data=8388606
for signal in noise speech; do
  "$helpers/make_tone" --signal "$signal" --samples $max_pcm_samples "$work/pcm-$signal.voc"
done
"$helpers/make_tone" --signal codes --samples $max_packed_data "$work/packed-noise.voc"
"$bin/ENPAKT" "$work/pcm-speech.voc" "$work/packed-speech.voc" >/dev/null

enpakt_samples=$((max_pcm_samples / 2 * 2))       # the odd last sample is not coded
depakt_samples=$((2 * (max_packed_data + 2) - 5))  # 2L - 5 codes
for signal in noise speech; do
  tail -c +33 "$work/pcm-$signal.voc" | head -c $enpakt_samples >"$work/pcm-$signal.raw"
  # The code bytes after the reference byte, and the byte after the block,
  # whose high nibble is DEPAKT's last code: one code more for sox.
  tail -c +34 "$work/packed-$signal.voc" | head -c $((max_packed_data)) >"$work/packed-$signal.vox"
done

sox_encode=(sox -t raw -r 8000 -e unsigned -b 8 -c 1 INPUT -t vox OUTPUT)
sox_decode=(sox -D -t vox -r 8000 INPUT -t raw -e unsigned -b 8 OUTPUT)

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Best of $runs runs; samples in millions per second; ratios: sox time / tool time, tool time / cp time."
echo
echo "| tool | sound | samples | tool s | Msamples/s | peak RSS KiB | sox s | sox RSS KiB | × faster than sox | cp s | tool / cp |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
report() {
  local name=$1 signal=$2 samples=$3 input=$4 output=$5 sox_input=$6 sox_mode=$7
  local t rss s srss c
  local -n sox_template=$sox_mode
  local sox_command=("${sox_template[@]/INPUT/$sox_input}")
  sox_command=("${sox_command[@]/OUTPUT/$work/sox.out}")
  local tool=($name)  # the program and its option, if any
  tool[0]=$bin/${tool[0]}
  t=$(best_time "${tool[@]}" "$input" "$output")
  rss=$(peak_rss "${tool[@]}" "$input" "$output")
  s=$(best_time "${sox_command[@]}")
  srss=$(peak_rss "${sox_command[@]}")
  c=$(best_time cp "$input" "$work/copy")
  printf '| %s | %s | %d | %.3f | %.0f | %d | %.3f | %d | %.1f | %.3f | %.1f |\n' \
    "$name" "$signal" "$samples" "$t" "$(echo "$samples / $t / 1000000" | bc -l)" "$rss" \
    "$s" "$srss" "$(echo "$s / $t" | bc -l)" "$c" "$(echo "$t / $c" | bc -l)"
}
for name in ENPAKT "ENPAKT --open-loop"; do
  for signal in noise speech; do
    report "$name" "$signal" $enpakt_samples "$work/pcm-$signal.voc" "$work/out.voc" \
      "$work/pcm-$signal.raw" sox_encode
  done
done
for signal in noise speech; do
  report DEPAKT "$signal" $depakt_samples "$work/packed-$signal.voc" "$work/out.voc" \
    "$work/packed-$signal.vox" sox_decode
done

# Each tool beside its floor.
ghz=$("$helpers/decode_threads" --clock)
echo
echo "DEPAKT beside its floor: cp of its output file, and that copy synced (dd conv=fsync);"
echo "best of $((3 * runs)) runs of each, in turn."
echo
echo "| sound | block length L | DEPAKT s | cp of output s | DEPAKT / cp | cp + fsync s | DEPAKT / (cp + fsync) | peak RSS KiB |"
echo "|---|---|---|---|---|---|---|---|"
# Seconds of one run of a command.
run_time() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  echo "$EPOCHREALTIME - $start" | bc -l
}
# The smaller of two times.
least() {
  if [[ -z $1 ]] || (($(echo "$2 < $1" | bc -l))); then echo "$2"; else echo "$1"; fi
}
# DEPAKT and its floors run in turn, so that a busy moment of the machine
# slows all three alike; the best of 3 × RUNS runs of each.
floor() {
  local signal=$1 length=$2 input=$3
  local t="" c="" f="" rss
  "$bin/DEPAKT" "$input" "$work/floor.voc" >/dev/null
  for ((i = 0; i < 3 * runs; i++)); do
    t=$(least "$t" "$(run_time "$bin/DEPAKT" "$input" "$work/out.voc")")
    c=$(least "$c" "$(run_time cp "$work/floor.voc" "$work/copy")")
    f=$(least "$f" "$(run_time dd if="$work/floor.voc" of="$work/copy" bs=64k conv=fsync status=none)")
  done
  rss=$(peak_rss "$bin/DEPAKT" "$input" "$work/out.voc")
  printf '| %s | %s | %.4f | %.4f | %.2f | %.4f | %.2f | %d |\n' "$signal" "$length" "$t" "$c" \
    "$(echo "$t / $c" | bc -l)" "$f" "$(echo "$t / $f" | bc -l)" "$rss"
}
for data in 4094 65534 1048574 4194302; do
  "$helpers/make_tone" --signal codes --samples $data "$work/packed-$data.voc"
  floor noise $((data + 2)) "$work/packed-$data.voc"
done
for signal in noise speech; do
  floor "$signal" $((max_packed_data + 2)) "$work/packed-$signal.voc"
done

echo
echo "DEPAKT's decoder alone, in memory, on the largest blocks (best of 5; the samples of"
echo "every thread count compared with one thread's):"
for signal in noise speech; do
  echo
  echo "$signal:"
  "$helpers/decode_threads" "$work/packed-$signal.voc" 8 | tail -n +2
done

echo
echo "Cycles per sample of the whole run (best wall time × $ghz GHz / samples):"
echo
echo "| tool | sound | cycles / sample |"
echo "|---|---|---|"
for name in ENPAKT "ENPAKT --open-loop"; do
  for signal in noise speech; do
    tool=($name)
    tool[0]=$bin/${tool[0]}
    t=$(best_time "${tool[@]}" "$work/pcm-$signal.voc" "$work/out.voc")
    printf '| %s | %s | %.1f |\n' "$name" "$signal" "$(echo "$t * $ghz * 1000000000 / $enpakt_samples" | bc -l)"
  done
done
for signal in noise speech; do
  t=$(best_time "$bin/DEPAKT" "$work/packed-$signal.voc" "$work/out.voc")
  printf '| DEPAKT | %s | %.1f |\n' "$signal" "$(echo "$t * $ghz * 1000000000 / $depakt_samples" | bc -l)"
done

# Peak memory by block length: it must not grow with the block.
echo
echo "| tool | block length L | peak RSS KiB |"
echo "|---|---|---|"
"$helpers/make_tone" --signal noise --samples $((1048576 - 2)) "$work/pcm-1m.voc"
"$helpers/make_tone" --signal codes --samples $((1048576 - 2)) "$work/packed-1m.voc"
echo "| ENPAKT | 1,048,576 (1 MiB) | $(peak_rss "$bin/ENPAKT" "$work/pcm-1m.voc" "$work/out.voc") |"
echo "| ENPAKT | 16,777,215 (16 MiB, the largest) | $(peak_rss "$bin/ENPAKT" "$work/pcm-noise.voc" "$work/out.voc") |"
echo "| DEPAKT | 1,048,576 (1 MiB) | $(peak_rss "$bin/DEPAKT" "$work/packed-1m.voc" "$work/out.voc") |"
echo "| DEPAKT | 8,388,608 (8 MiB, the largest) | $(peak_rss "$bin/DEPAKT" "$work/packed-noise.voc" "$work/out.voc") |"

# Round-trip SNR beside sox's OKI codes.
echo
"$root/bench/voice_snr.sh" "$build"

# SNR against the 16-bit source of both routes, and ENPAKT on WAV files
# beside sox.
echo
"$root/bench/voice_source_snr.sh" "$build"
