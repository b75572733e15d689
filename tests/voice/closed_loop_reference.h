// The closed-loop search stated plainly, for the tests: the codes that every
// kernel of ClosedLoopEncoder must choose, found with whole paths, a sort of
// the offers and nothing else. Slow, and written from the decoder's rules
// beside the library's two tables, not from the kernels' own tables.
//
// Each sample, every path (at most four) is offered with two codes: the
// quantiser's estimate of the magnitude whose rebuilt difference is nearest
// the remainder from the path's predictor to the middle of the sample's
// predictors (at most 6), and the next one up, both of the remainder's sign.
// The offers are sorted by their summed squared error on DEPAKT's samples,
// the earlier offer first where two are equal; the first four become the
// paths, less any whose decoder state an earlier one has. Once a path holds
// 16 codes not yet written, the oldest 8 of the first path's are written and
// the paths that hold other ones are dropped. At the end the path whose
// error is least with the last sample (decoded from the terminator's code 0)
// gives the codes still held.
#pragma once

#include <cstdint>
#include <vector>

namespace voice_test {

struct ReferenceCodes {
  std::vector<std::uint8_t> bytes;  // the codes, two a byte, the earlier high
  // The summed squared error between the samples and DEPAKT's samples
  // decoded from these codes (the last from the terminator's code 0).
  long long error = 0;
};

// The codes ClosedLoopEncoder gives for `samples` (at least one) given to
// encode, all but the last, and the last to finish.
ReferenceCodes closed_loop_reference(const std::vector<std::uint8_t>& samples);

// The same search for values on the predictor's 12-bit scale, the error
// measured on the predictor itself (ClosedLoopEncoder::encode_full).
ReferenceCodes closed_loop_reference_full(const std::vector<std::int16_t>& values);

}  // namespace voice_test
