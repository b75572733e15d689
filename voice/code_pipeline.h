// Decodes a stream of code bytes onto an output stream.
//
// A long sound is decoded a window at a time while one thread reads the
// next window and another writes the last one, so the time of a run is about
// the longer of reading and writing or decoding, not their sum. The decoding
// of a window may itself use several threads (parallel_decoder.h) when they
// turn out faster than one: the pipeline times both ways as it goes. A short
// sound is decoded in the calling thread, straight from the input's buffer
// into the output's: for it, starting threads would cost more than they save.
//
// Memory stays fixed whatever the sound's length: three windows of codes and
// their samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "voice/adpcm.h"
#include "voice/byte_stream.h"

namespace voice {

// Code bytes in one window.
inline constexpr std::size_t kCodeWindowBytes = 256 * 1024;

// Where the code bytes come from: the bytes at hand (none once the codes
// have ended), then taking some of them.
class CodeSource {
 public:
  virtual ~CodeSource() = default;
  virtual std::span<const std::uint8_t> peek() = 0;
  virtual void take(std::size_t count) = 0;
};

// A CodeSource over anything with the same two calls.
template <typename Source>
class CodeSourceOf final : public CodeSource {
 public:
  explicit CodeSourceOf(Source& source) : source_(source) {}
  std::span<const std::uint8_t> peek() override { return source_.peek(); }
  void take(std::size_t count) override { source_.take(count); }

 private:
  Source& source_;
};

// How to decode a sound of about `expected_bytes` code bytes on this
// machine: 0 in the calling thread (up to 1 MiB); else through the pipeline
// with that many decoding threads: 1 unless the machine has 4 processors or
// more, then up to 8.
unsigned decoding_threads(std::size_t expected_bytes);

// Decodes every code byte that `codes` gives, high nibble first, onto
// `output` as two samples each, starting from and advancing `state`: in the
// calling thread if `threads` is 0, else through the pipeline with `threads`
// decoding threads. The output is the same either way and for any number of
// threads. Read and write failures throw common::FatalError, after every
// thread has stopped.
void decode_code_stream(CodeSource& codes, ByteOutput& output, AdpcmState& state, unsigned threads);

}  // namespace voice
