// Decodes one run of code bytes on several threads, exactly.
//
// Decoding looks serial: every code needs the state that the codes before it
// left. But each half of the state moves by clamped adds (clamped_add.h), so
// the effect of a part of the run on it is one ClampedAdd, found without
// knowing the state the part starts from. The run is cut into parts (four
// a thread, so that a thread the machine runs late leaves its share to the
// others), and three passes over them give every part its exact start state:
//
// 1. each part's effect on the step index (its codes alone decide it);
//    applied in order from the run's start state, they give every part's
//    start index;
// 2. from its start index, each part's rebuilt differences are known, and
//    with them its effect on the predictor; applied in order, they give every
//    part's start predictor;
// 3. each part is decoded from its start state.
//
// Every part then gives the samples that one serial decode of the whole run
// gives, whatever the number of threads. The maps must be composed, not
// waited for: the step index of codes that an encoder chose to track a sound
// seldom reaches 0 or 48, so a part's map seldom becomes one constant.
//
// The first two passes cost about as much as decoding, so the threads do
// about 2.4 times the work of one: two threads are slower than one, and the
// threads pay only where the machine has processors to spare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "voice/adpcm.h"
#include "voice/clamped_add.h"
#include "voice/worker_pool.h"

namespace voice {

class ParallelDecoder {
 public:
  // Below this many code bytes a part costs more to share out than to decode.
  static constexpr std::size_t kMinPartBytes = 8 * 1024;
  static constexpr unsigned kPartsPerThread = 4;

  // `min_part_bytes` below the default serves tests: many small parts.
  explicit ParallelDecoder(unsigned threads, std::size_t min_part_bytes = kMinPartBytes);

  unsigned threads() const { return pool_.threads(); }

  // Decodes `count` code bytes, high nibble first, into 2 * `count` samples,
  // as decode_code_pairs does.
  void decode(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
              AdpcmState& state);

 private:
  struct Part {
    std::size_t begin = 0;
    std::size_t end = 0;
    ClampedAdd map;    // this part's effect on the half of the state being found
    AdpcmState start;  // the state before its first code
  };

  WorkerPool pool_;
  std::size_t min_part_bytes_;
  std::vector<Part> parts_;
};

}  // namespace voice
