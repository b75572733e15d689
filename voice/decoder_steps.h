// What the decoder does with each code at each step index, as one table
// built at compile time from the step and index tables: the rebuilt
// difference and the next row, by row + code, where row = 16 * step index.
// A decoding step is then one addition, two loads and the predictor's clamp,
// with no data-dependent branch; the decoder and the closed-loop encoder,
// which follows the decoder's state, take their steps from it.
#pragma once

#include <cstdint>

#include "voice/adpcm.h"

namespace voice {

struct DecoderSteps {
  std::int16_t difference[kStepCount * 16];
  std::uint16_t next_row[kStepCount * 16];
};

constexpr DecoderSteps make_decoder_steps() {
  DecoderSteps steps{};
  for (int index = 0; index < kStepCount; ++index) {
    for (unsigned code = 0; code < 16; ++code) {
      steps.difference[16 * index + code] =
          static_cast<std::int16_t>(decoded_difference(kStepTable[index], code));
      steps.next_row[16 * index + code] =
          static_cast<std::uint16_t>(16 * next_step_index(index, kCodeIndexTable[code]));
    }
  }
  return steps;
}

inline constexpr DecoderSteps kDecoderSteps = make_decoder_steps();

}  // namespace voice
