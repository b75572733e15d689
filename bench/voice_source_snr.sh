#!/usr/bin/env bash
# SNR against the 16-bit source, of both routes from a 16-bit recording to
# the simulator's 4-bit codes, and the speed of ENPAKT on WAV files beside
# sox's, in one run.
#
#   bench/voice_source_snr.sh [BUILD_DIR]      (default: build/default)
#   RUNS=10 bench/voice_source_snr.sh          (hyperfine runs a command; default 10)
#
# Each signal is made as a 16-bit mono WAV file at a rate a .VOC block holds
# exactly (8000, 10989, 22222 Hz), so that no route resamples: speech
# (espeak-ng), music (a plucked melody over a bass), a chord, a quiet sine and
# near-silence with a click. Then, each decoded to 16 bits and compared with
# the source sample for sample:
#   8-bit input      the 8-bit .VOC sox writes of it (sox dithers): the cost
#                    of the 8-bit step alone
#   sox route        that .VOC through sox -t vox and back (sox -D: no dither)
#   sox from 16 bits the source through sox -t vox and back directly
#   ENPAKT from 8    ENPAKT on the 8-bit .VOC, DEPAKT --16
#   ENPAKT from WAV  ENPAKT on the WAV file itself, DEPAKT --16
# Then hyperfine times ENPAKT on a long WAV file beside sox coding the same
# file to OKI ADPCM (-t vox), at a rate kept and at one that is resampled.
#
# Needs: cmake, sox, hyperfine; espeak-ng for the speech rows (skipped
# without it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${RUNS:-10}
for tool in sox hyperfine; do
  command -v "$tool" >/dev/null || { echo "voice_source_snr: $tool is needed" >&2; exit 1; }
done
cmake --build "$build" --target DEPAKT ENPAKT voice_snr >/dev/null
bin=$build/voice
snr=$build/bench/voice_snr

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/speech.sh
. "$root/bench/speech.sh"
make_speech "$work/speech.wav"

# source NAME RATE: writes $work/NAME-RATE.wav, 16-bit mono.
source_wav() {
  local name=$1 rate=$2 out=$work/$1-$2.wav
  case $name in
    speech) sox "$work/speech.wav" -r "$rate" -c 1 -b 16 "$out" ;;
    music)
      sox -n -r "$rate" -c 1 -b 16 "$work/melody.wav" synth 0.25 pluck E4 : synth 0.25 pluck G4 \
        : synth 0.25 pluck A4 : synth 0.25 pluck C5 : synth 0.5 pluck B4 : synth 0.5 pluck G4 \
        : synth 1 pluck E4
      sox -n -r "$rate" -c 1 -b 16 "$work/bass.wav" synth 3 pluck E2 vol 0.6
      sox -m "$work/melody.wav" "$work/bass.wav" "$out" vol 0.9 ;;
    chord) sox -n -r "$rate" -c 1 -b 16 "$out" synth 3 pluck C4 pluck E4 pluck G4 pluck C5 remix - vol 0.8 ;;
    sine-quiet) sox -n -r "$rate" -c 1 -b 16 "$out" synth 3 sine 440 vol 0.05 ;;
    click)
      # Hiss 60 dB down, a 2 ms click at half scale after one second.
      sox -n -r "$rate" -c 1 -b 16 "$work/hiss.wav" synth 3 whitenoise vol 0.001
      sox -n -r "$rate" -c 1 -b 16 "$work/click.wav" synth 0.002 square 1000 vol 0.5 pad 1 1.998
      sox -m "$work/hiss.wav" "$work/click.wav" "$out" ;;
  esac
}

# raw16 [INPUT OPTIONS] INPUT OUTPUT: the input as headerless 16-bit samples.
raw16() {
  local out=${*: -1}
  sox -D "${@:1:$#-1}" -t raw -e signed -b 16 -c 1 "$out"
}

echo "| signal (16-bit source) | rate Hz | 8-bit input dB | sox route dB | sox from 16 bits dB | ENPAKT from 8 bits dB | ENPAKT from WAV dB | ENPAKT from WAV − sox route dB |"
echo "|---|---|---|---|---|---|---|---|"
for name in speech music chord sine-quiet click; do
  [[ $name == speech && $have_speech == false ]] && continue
  for rate in 8000 10989 22222; do
    source_wav "$name" "$rate"
    base=$work/$name-$rate
    raw16 "$base.wav" "$base.src.raw"
    sox "$base.wav" -b 8 "$base.voc"  # as the README's command writes it
    raw16 "$base.voc" "$base.8.raw"
    sox -D "$base.voc" -t vox "$base.vox"
    raw16 -t vox -r "$rate" "$base.vox" "$base.sox.raw"
    sox -D "$base.wav" -t vox "$base.direct.vox"
    raw16 -t vox -r "$rate" "$base.direct.vox" "$base.direct.raw"
    "$bin/ENPAKT" "$base.voc" "$base.from8.pak" >/dev/null
    "$bin/DEPAKT" --16 "$base.from8.pak" "$base.from8.wav" >/dev/null
    raw16 "$base.from8.wav" "$base.from8.raw"
    "$bin/ENPAKT" "$base.wav" "$base.fromwav.pak" >/dev/null
    "$bin/DEPAKT" --16 "$base.fromwav.pak" "$base.fromwav.wav" >/dev/null
    raw16 "$base.fromwav.wav" "$base.fromwav.raw"
    s8=$("$snr" --16 "$base.src.raw" "$base.8.raw")
    ssox=$("$snr" --16 "$base.src.raw" "$base.sox.raw")
    sdirect=$("$snr" --16 "$base.src.raw" "$base.direct.raw")
    sfrom8=$("$snr" --16 "$base.src.raw" "$base.from8.raw")
    swav=$("$snr" --16 "$base.src.raw" "$base.fromwav.raw")
    printf '| %s | %d | %s | %s | %s | %s | %s | %+.1f |\n' "$name" "$rate" "$s8" "$ssox" \
      "$sdirect" "$sfrom8" "$swav" "$(echo "$swav - $ssox" | bc -l)"
  done
done

# Speed on the same WAV file: five minutes of sound, at 22222 Hz (kept) and
# at 22050 Hz (ENPAKT resamples to 22222 Hz; sox is given the same rate).
echo
long=$work/long
if [[ $have_speech == true ]]; then
  sox "$work/speech.wav" -r 22222 -c 1 -b 16 "$long-22222.wav" repeat 40 trim 0 300
  sox "$work/speech.wav" -r 22050 -c 1 -b 16 "$long-22050.wav" repeat 40 trim 0 300
else
  sox -n -r 22222 -c 1 -b 16 "$long-22222.wav" synth 300 pluck C4
  sox -n -r 22050 -c 1 -b 16 "$long-22050.wav" synth 300 pluck C4
fi
hyperfine --runs "$runs" --warmup 1 --export-markdown "$work/speed.md" \
  -n "ENPAKT long-22222.wav" "$bin/ENPAKT $long-22222.wav $work/o1.voc" \
  -n "sox long-22222.wav -t vox" "sox $long-22222.wav -t vox $work/o1.vox" \
  -n "ENPAKT long-22050.wav (resampled)" "$bin/ENPAKT $long-22050.wav $work/o2.voc" \
  -n "sox long-22050.wav -r 22222 -t vox" "sox $long-22050.wav -r 22222 -t vox $work/o2.vox" \
  >/dev/null
cat "$work/speed.md"
