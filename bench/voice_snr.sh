#!/usr/bin/env bash
# Round-trip SNR of the voice tools beside sox's OKI ADPCM, in one run.
#
#   bench/voice_snr.sh [BUILD_DIR]      (default: build/default)
#
# Each signal is written by sox as the 8-bit mono .VOC that ENPAKT takes
# (speech by espeak-ng, turned into .VOC by sox; tones and chords by sox's
# synth; music a plucked melody over a bass; click near-silence with a 2 ms
# click), then:
#   ENPAKT          ENPAKT, then DEPAKT (the closed-loop codes)
#   --open-loop     ENPAKT --open-loop, then DEPAKT (the open-loop codes)
#   sox             the same 8-bit samples through sox -t vox and back, no dither
# SNR is 10 log10 of the signal's power around the mid level over the power
# of the difference, on the 8-bit samples (voice_snr).
#
# Needs: cmake, sox; espeak-ng for the speech rows (skipped without it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
command -v sox >/dev/null || { echo "voice_snr: sox is needed" >&2; exit 1; }
cmake --build "$build" --target DEPAKT ENPAKT voice_snr >/dev/null
bin=$build/voice
helpers=$build/bench  # voice_snr

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/speech.sh
. "$root/bench/speech.sh"
make_speech "$work/speech.wav"

# make_input NAME RATE: writes $work/NAME-RATE.voc as sox writes it.
make_input() {
  local name=$1 rate=$2 out=$work/$1-$2.voc
  case $name in
    speech) sox "$work/speech.wav" -r "$rate" -c 1 -b 8 "$out" ;;
    sine-half) sox -n -r "$rate" -c 1 -b 8 "$out" synth 3 sine 440 vol 0.5 ;;
    sine-quiet) sox -n -r "$rate" -c 1 -b 8 "$out" synth 3 sine 440 vol 0.05 ;;
    chord) sox -n -r "$rate" -c 1 -b 8 "$out" synth 3 pluck C4 pluck E4 pluck G4 pluck C5 remix - vol 0.8 ;;
    chirp) sox -n -r "$rate" -c 1 -b 8 "$out" synth 3 sine 100-3500 vol 0.5 ;;
    music)
      sox -n -r "$rate" -c 1 -b 16 "$work/melody.wav" synth 0.25 pluck E4 : synth 0.25 pluck G4 \
        : synth 0.25 pluck A4 : synth 0.25 pluck C5 : synth 0.5 pluck B4 : synth 0.5 pluck G4 \
        : synth 1 pluck E4
      sox -n -r "$rate" -c 1 -b 16 "$work/bass.wav" synth 3 pluck E2 vol 0.6
      sox -m "$work/melody.wav" "$work/bass.wav" -b 8 "$out" vol 0.9 ;;
    click)
      sox -n -r "$rate" -c 1 -b 16 "$work/hiss.wav" synth 3 whitenoise vol 0.001
      sox -n -r "$rate" -c 1 -b 16 "$work/click.wav" synth 0.002 square 1000 vol 0.5 pad 1 1.998
      sox -m "$work/hiss.wav" "$work/click.wav" -b 8 "$out" ;;
  esac
}

raw() { sox "$1" -t raw -e unsigned -b 8 "$2"; }

echo "| signal (8-bit input as sox writes it) | rate Hz | ENPAKT → DEPAKT dB | --open-loop → DEPAKT dB | sox -t vox dB | ENPAKT − sox dB |"
echo "|---|---|---|---|---|---|"
for name in speech music chord sine-half sine-quiet chirp click; do
  [[ $name == speech && $have_speech == false ]] && continue
  for rate in 8000 11025 22050; do
    make_input "$name" "$rate"
    base=$work/$name-$rate
    raw "$base.voc" "$base.raw"
    "$bin/ENPAKT" "$base.voc" "$base.pak" >/dev/null
    "$bin/DEPAKT" "$base.pak" "$base.dec.voc" >/dev/null
    raw "$base.dec.voc" "$base.dec.raw"
    "$bin/ENPAKT" --open-loop "$base.voc" "$base.open.pak" >/dev/null
    "$bin/DEPAKT" "$base.open.pak" "$base.open.voc" >/dev/null
    raw "$base.open.voc" "$base.open.raw"
    sox -t raw -r "$rate" -e unsigned -b 8 -c 1 "$base.raw" -t vox "$base.vox"
    sox -D -t vox -r "$rate" "$base.vox" -t raw -e unsigned -b 8 "$base.sox.raw"
    ours=$("$helpers/voice_snr" "$base.raw" "$base.dec.raw")
    open=$("$helpers/voice_snr" "$base.raw" "$base.open.raw")
    theirs=$("$helpers/voice_snr" "$base.raw" "$base.sox.raw")
    printf '| %s | %d | %s | %s | %s | %+.1f |\n' "$name" "$rate" "$ours" "$open" "$theirs" \
      "$(echo "$ours - $theirs" | bc -l)"
  done
done
