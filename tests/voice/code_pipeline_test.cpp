// Decoding a stream of code bytes onto an output stream, in the calling
// thread and through the reading, decoding and writing threads.
#include "voice/code_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/fatal_error.h"
#include "tests/voice/code_signals.h"

namespace {

using voice::AdpcmState;
using voice_test::CodeKind;

// Longer than two windows and not a whole number of them.
const std::size_t kLongRun = 2 * voice::kCodeWindowBytes + 12'345;

// Code bytes held in memory, at hand `chunk` bytes at a time as a file's
// buffer would give them.
class ChunkedCodes : public voice::CodeSource {
 public:
  ChunkedCodes(const std::vector<std::uint8_t>& bytes, std::size_t chunk)
      : bytes_(bytes), chunk_(chunk) {}
  std::span<const std::uint8_t> peek() override {
    const std::size_t n = std::min(chunk_, bytes_.size() - offset_);
    return {bytes_.data() + offset_, n};
  }
  void take(std::size_t count) override { offset_ += count; }
  std::size_t taken() const { return offset_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// In the calling thread (0) and through the pipeline with one thread and
// with several; sounds that end inside a window, at its end, and far beyond.
TEST(CodeStream, DecodesSoundsOfEveryLengthAlike) {
  for (const CodeKind kind : voice_test::kCodeKinds) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, voice::kCodeWindowBytes,
                                    voice::kCodeWindowBytes + 1, kLongRun}) {
      const std::vector<std::uint8_t> codes = voice_test::code_bytes(kind, count);
      const voice_test::Decoded expected = voice_test::decode_one_by_one(codes);
      for (const unsigned threads : {0u, 1u, 3u}) {
        ChunkedCodes source(codes, 4099);
        voice::MemoryOutput output;
        AdpcmState state;
        voice::decode_code_stream(source, output, state, threads);
        output.close();
        const std::string what = std::string(name_of(kind)) + ", " + std::to_string(count) +
                                 " bytes, " + std::to_string(threads) + " threads";
        EXPECT_TRUE(output.bytes() == expected.samples) << what;
        EXPECT_EQ(state.predictor, expected.state.predictor) << what;
        EXPECT_EQ(state.step_index, expected.state.step_index) << what;
        EXPECT_EQ(source.taken(), count) << what;
      }
    }
  }
}

// A source and an output that fail after some bytes, as a disk does.
class FailingCodes : public ChunkedCodes {
 public:
  FailingCodes(const std::vector<std::uint8_t>& bytes, std::size_t good)
      : ChunkedCodes(bytes, 1000), good_(good) {}
  std::span<const std::uint8_t> peek() override {
    if (taken() >= good_) common::fatal_error("Unable to read input file");
    return ChunkedCodes::peek();
  }

 private:
  std::size_t good_;
};

class FailingOutput : public voice::MemoryOutput {
 public:
  explicit FailingOutput(std::size_t good) : good_(good) {}

 protected:
  void drain() override {
    MemoryOutput::drain();
    if (bytes().size() > good_) common::fatal_error("Unable to write output file");
  }

 private:
  std::size_t good_;
};

// Whichever thread meets the failure, the call stops every thread and
// throws the failure's message.
TEST(CodeStream, ReadAndWriteFailuresStopTheRun) {
  const std::vector<std::uint8_t> codes = voice_test::code_bytes(CodeKind::kNoise, kLongRun);
  for (const unsigned threads : {0u, 1u, 4u}) {
    for (const std::size_t good : {std::size_t{0}, voice::kCodeWindowBytes + 7}) {
      FailingCodes source(codes, good);
      voice::MemoryOutput output;
      AdpcmState state;
      try {
        voice::decode_code_stream(source, output, state, threads);
        ADD_FAILURE() << "no read failure after " << good << " bytes";
      } catch (const common::FatalError& error) {
        EXPECT_STREQ(error.what(), "Unable to read input file");
      }
    }
    for (const std::size_t good : {std::size_t{0}, 3 * voice::kCodeWindowBytes}) {
      ChunkedCodes source(codes, 5000);
      FailingOutput output(good);
      AdpcmState state;
      try {
        voice::decode_code_stream(source, output, state, threads);
        ADD_FAILURE() << "no write failure after " << good << " bytes";
      } catch (const common::FatalError& error) {
        EXPECT_STREQ(error.what(), "Unable to write output file");
      }
    }
  }
}

}  // namespace
