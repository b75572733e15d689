// The open-loop encoder's sample loop (ENPAKT --open-loop): adpcm_encode over
// runs of bytes already in memory.
//
// The loop gives exactly the codes and final state that calling adpcm_encode
// once per sample would give. It is one long chain of dependent steps
// through the step index, so it takes each step from tables built at compile
// time from the step and index tables, and uses no data-dependent branch: it
// finds the magnitude by counting how many of seven thresholds the remainder
// reaches, which is what the three successive tests decide, and looks up the
// next step index by (step index, magnitude). With SSE2 the seven
// comparisons are one vector compare, and the thresholds of the next step
// index are fetched together with it. (DEPAKT's loops: pair_decoder.h.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/adpcm.h"

namespace voice {

// Encodes 2 * `count` sample bytes into `count` code bytes, the earlier
// sample of each pair in the high nibble.
void encode_sample_run(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                       AdpcmState& state);

// encode_sample_run without vector instructions: what other processors run;
// kept callable so that it is tested everywhere.
void encode_sample_run_portable(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                                AdpcmState& state);

}  // namespace voice
