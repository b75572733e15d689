# Sourced by the voice benchmarks: make_speech FILE writes a spoken sentence
# (a pilot's instruction) to FILE as espeak-ng makes it, and sets
# have_speech to true; without espeak-ng it sets have_speech to false, and
# the benchmarks skip their speech rows.
sentence="The quick brown fox jumps over the lazy dog. Approaching the airfield from the north, \
descend to two thousand feet and contact the tower on one one eight decimal seven."
make_speech() {
  have_speech=false
  if command -v espeak-ng >/dev/null && espeak-ng -w "$1" "$sentence" 2>/dev/null; then
    have_speech=true
  fi
}
