// Decodes a run of code bytes from an input stream to an output stream.
//
// A long block is decoded a window at a time while one thread reads the next
// window and another writes the last one, so the time of a run is about the
// longer of reading and writing or decoding, not their sum. The decoding of a
// window may itself use several threads (parallel_decoder.h). A short run is
// decoded in the calling thread, window by window: for it, starting threads
// would cost more than they save.
//
// Memory stays fixed whatever the block's length: three windows of codes and
// their samples.
#pragma once

#include <cstddef>

#include "voice/adpcm.h"
#include "voice/byte_stream.h"

namespace voice {

// Code bytes in one window.
inline constexpr std::size_t kCodeWindowBytes = 256 * 1024;

// The decoding threads that pay for themselves on a run of `count` code
// bytes on this machine: 1 for short runs, at most 8.
unsigned decoding_threads(std::size_t count);

// Decodes the next `count` code bytes of `input`, high nibble first, onto
// `output` as 2 * `count` samples, starting from and advancing `state`, with
// `threads` decoding threads (the output is the same for any number).
// Bytes missing at the end of the input decode as 0xFF, two codes 15, as
// through the bit reader. Gives true if the input ended first. Read and write
// failures throw common::FatalError, after every thread has stopped.
bool decode_code_stream(ByteInput& input, ByteOutput& output, AdpcmState& state, std::size_t count,
                        unsigned threads);

}  // namespace voice
