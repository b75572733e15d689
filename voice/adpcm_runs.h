// The sample loops of both tools: ADPCM over runs of bytes already in memory.
//
// Each loop gives exactly the codes, samples and final state that calling
// adpcm_decode or adpcm_encode once per sample would give. They are one long
// chain of dependent steps through the step index, so they take each step
// from tables built at compile time from the step and index tables, and use
// no data-dependent branch:
//
// - Decoding looks up the signed difference and the already clamped next
//   step index by (step index, code); only the predictor clamp is computed.
// - Encoding finds the magnitude by counting how many of seven thresholds the
//   remainder reaches, which is what the three successive tests decide, and
//   looks up the next step index by (step index, magnitude). With SSE2 the
//   seven comparisons are one vector compare, and the thresholds of the next
//   step index are fetched together with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/adpcm.h"

namespace voice {

// Decodes `count` code bytes, high nibble first, into 2 * `count` samples.
void decode_code_run(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                     AdpcmState& state);

// Encodes 2 * `count` sample bytes into `count` code bytes, the earlier
// sample of each pair in the high nibble.
void encode_sample_run(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                       AdpcmState& state);

// encode_sample_run without vector instructions: what other processors run;
// kept callable so that it is tested everywhere.
void encode_sample_run_portable(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                                AdpcmState& state);

}  // namespace voice
