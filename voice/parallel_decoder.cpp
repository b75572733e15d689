/*
 * Decodes a run of code bytes in parts on a worker pool, with the result of one serial decode.
 * Each part's map slot is used twice, first for the step index and then for the predictor, and the
 * serial loops between the pool runs chain the maps into start states. This order is needed: a
 * predictor map can be built only from its part's known start index.
 */
#include "voice/parallel_decoder.h"

#include <algorithm>

#include "voice/pair_decoder.h"

namespace voice {

ParallelDecoder::ParallelDecoder(unsigned threads, std::size_t min_part_bytes)
    : pool_(std::max(threads, 1u)), min_part_bytes_(std::max<std::size_t>(min_part_bytes, 1)) {}

void ParallelDecoder::decode(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                             AdpcmState& state) {
  // Rounding down keeps parts from falling below the minimum: at 8192, 20000 bytes allow 2 parts,
  // and under 16384 the run stays serial.
  const std::size_t most_parts = std::max<std::size_t>(count / min_part_bytes_, 1);
  // More parts than threads, so that threads the machine runs late leave
  // their share to the others.
  const auto parts =
      threads() == 1
          ? 1u
          : static_cast<unsigned>(std::min<std::size_t>(kPartsPerThread * threads(), most_parts));
  if (parts == 1) {
    decode_code_pairs(codes, count, samples, state);
    return;
  }
  parts_.resize(parts);
  for (unsigned k = 0; k < parts; ++k) {
    // Neighbours compute the same bound, so no byte is skipped or decoded twice: 10 bytes in 4
    // parts begin at 0, 2, 5 and 7.
    parts_[k].begin = count * k / parts;
    parts_[k].end = count * (k + 1) / parts;
  }
  auto length = [&](const Part& part) { return part.end - part.begin; };
  // The last part's effects are never needed: nothing follows it here.
  const unsigned leading = parts - 1;

  pool_.run(leading, [&](unsigned k) {
    Part& part = parts_[k];
    part.map = step_index_map(codes + part.begin, length(part));
  });
  parts_[0].start = state;
  for (unsigned k = 0; k < leading; ++k) {
    parts_[k + 1].start.step_index =
        static_cast<std::int16_t>(parts_[k].map(parts_[k].start.step_index));
  }

  pool_.run(leading, [&](unsigned k) {
    Part& part = parts_[k];
    part.map = predictor_map(codes + part.begin, length(part), part.start.step_index);
  });
  for (unsigned k = 0; k < leading; ++k) {
    parts_[k + 1].start.predictor =
        static_cast<std::int16_t>(parts_[k].map(parts_[k].start.predictor));
  }

  pool_.run(parts, [&](unsigned k) {
    Part& part = parts_[k];
    AdpcmState part_state = part.start;
    decode_code_pairs(codes + part.begin, length(part), samples + 2 * part.begin, part_state);
    // One task alone writes the caller's state, which parts_[0].start has already copied.
    if (k == parts - 1) state = part_state;
  });
}

}  // namespace voice
