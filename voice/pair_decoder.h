// DEPAKT's sample loops: the decoder taken one code byte, two codes, a step.
//
// Decoding is one long chain of dependent steps: each code's step size comes
// from the step index that the code before it left. Taking a whole byte per
// step halves that chain: a table indexed by (step index, code byte) gives
// the step index after both codes in one load, and a second table the two
// rebuilt differences, which depend on the step index only, never on the
// predictor. The predictor's two clamps then run beside the index chain
// (with SSE2 in a vector register, where min and max are one instruction
// each).
//
// Every loop here gives exactly what calling adpcm_decode once per code
// would give. Beside decoding, the same tables give the effect of a run of
// codes on each half of the state as a ClampedAdd, for the parallel decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/adpcm.h"
#include "voice/clamped_add.h"

namespace voice {

// Decodes `count` code bytes, high nibble first, into 2 * `count` samples.
void decode_code_pairs(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                       AdpcmState& state);

// decode_code_pairs without vector instructions: what other processors run;
// kept callable so that it is tested everywhere.
void decode_code_pairs_portable(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                                AdpcmState& state);

// Decodes `count` code bytes, high nibble first, into the 2 * `count`
// predictors (-2048..2047) the codes lead to, for DEPAKT's 16-bit samples.
void decode_code_pairs_to_predictors(const std::uint8_t* codes, std::size_t count,
                                     std::int16_t* predictors, AdpcmState& state);

// The step index after `count` code bytes as a map of the step index before
// them (limits 0..48).
ClampedAdd step_index_map(const std::uint8_t* codes, std::size_t count);
ClampedAdd step_index_map_portable(const std::uint8_t* codes, std::size_t count);

// The predictor after `count` code bytes decoded from `step_index`, as a map
// of the predictor before them (limits -2048..2047).
ClampedAdd predictor_map(const std::uint8_t* codes, std::size_t count, int step_index);
ClampedAdd predictor_map_portable(const std::uint8_t* codes, std::size_t count, int step_index);

}  // namespace voice
