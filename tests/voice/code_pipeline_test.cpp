// Decoding a run of code bytes from a stream to a stream, on one thread for
// short runs and through the reading, decoding and writing threads for long
// ones.
#include "voice/code_pipeline.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/fatal_error.h"
#include "tests/voice/code_signals.h"

namespace {

using voice::AdpcmState;
using voice_test::CodeKind;

// Longer than two windows and not a whole number of them.
const std::size_t kLongRun = 2 * voice::kCodeWindowBytes + 12'345;

struct StreamRun {
  bool ended = false;
  std::vector<std::uint8_t> samples;
  AdpcmState state;
  int next_byte = 0;  // what the input gives after the run
};

StreamRun decode_stream(const std::vector<std::uint8_t>& input_bytes, std::size_t count,
                        unsigned threads) {
  voice::ChunkedMemoryInput input(input_bytes, 4099);
  voice::MemoryOutput output;
  StreamRun run;
  run.ended = voice::decode_code_stream(input, output, run.state, count, threads);
  output.close();
  run.samples = output.bytes();
  run.next_byte = input.get();
  return run;
}

// The run, then the bytes after it: the next byte is left for the caller,
// who decodes the odd last code from its high nibble.
TEST(CodeStream, DecodesRunsOfEveryLengthAndLeavesTheNextByte) {
  for (const CodeKind kind : voice_test::kCodeKinds) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, voice::kCodeWindowBytes,
                                    voice::kCodeWindowBytes + 1, kLongRun}) {
      std::vector<std::uint8_t> bytes = voice_test::code_bytes(kind, count);
      const voice_test::Decoded expected = voice_test::decode_one_by_one(bytes);
      bytes.insert(bytes.end(), {0x5A, 0x00});
      for (const unsigned threads : {1u, 3u}) {
        const StreamRun run = decode_stream(bytes, count, threads);
        const std::string what = std::string(name_of(kind)) + ", " + std::to_string(count) +
                                 " bytes, " + std::to_string(threads) + " threads";
        EXPECT_FALSE(run.ended) << what;
        EXPECT_TRUE(run.samples == expected.samples) << what;
        EXPECT_EQ(run.state.predictor, expected.state.predictor) << what;
        EXPECT_EQ(run.state.step_index, expected.state.step_index) << what;
        EXPECT_EQ(run.next_byte, 0x5A) << what;
      }
    }
  }
}

// An input that ends inside the run: every missing byte decodes as 0xFF.
TEST(CodeStream, MissingBytesDecodeAsCodes15) {
  const std::vector<std::uint8_t> codes = voice_test::code_bytes(CodeKind::kSpeechLike, kLongRun);
  for (const std::size_t present : {std::size_t{0}, std::size_t{1000}, voice::kCodeWindowBytes,
                                    voice::kCodeWindowBytes + 1, kLongRun - 1}) {
    const std::vector<std::uint8_t> input(codes.begin(), codes.begin() + present);
    std::vector<std::uint8_t> padded = input;
    padded.resize(kLongRun, 0xFF);
    const voice_test::Decoded expected = voice_test::decode_one_by_one(padded);
    for (const unsigned threads : {1u, 2u}) {
      const StreamRun run = decode_stream(input, kLongRun, threads);
      EXPECT_TRUE(run.ended) << present << " bytes present, " << threads << " threads";
      EXPECT_TRUE(run.samples == expected.samples)
          << present << " bytes present, " << threads << " threads";
      EXPECT_EQ(run.next_byte, voice::kEndOfInput);
    }
  }
}

// Streams that fail after some bytes, as a disk does.
class FailingInput : public voice::ByteInput {
 public:
  FailingInput(const std::vector<std::uint8_t>& bytes, std::size_t good)
      : inner_(bytes, 1000), good_(good) {}

 protected:
  bool refill() override {
    if (delivered_ >= good_) common::fatal_error("Unable to read input file");
    const std::span<const std::uint8_t> chunk = inner_.peek();
    inner_.skip(chunk.size());
    next_ = chunk.data();
    end_ = chunk.data() + chunk.size();
    delivered_ += chunk.size();
    return !chunk.empty();
  }

 private:
  voice::ChunkedMemoryInput inner_;
  std::size_t good_;
  std::size_t delivered_ = 0;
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
  for (const unsigned threads : {1u, 4u}) {
    for (const std::size_t good : {std::size_t{0}, voice::kCodeWindowBytes + 7}) {
      FailingInput input(codes, good);
      voice::MemoryOutput output;
      AdpcmState state;
      try {
        voice::decode_code_stream(input, output, state, kLongRun, threads);
        ADD_FAILURE() << "no read failure after " << good << " bytes";
      } catch (const common::FatalError& error) {
        EXPECT_STREQ(error.what(), "Unable to read input file");
      }
    }
    for (const std::size_t good : {std::size_t{0}, 3 * voice::kCodeWindowBytes}) {
      voice::ChunkedMemoryInput input(codes, 5000);
      FailingOutput output(good);
      AdpcmState state;
      try {
        voice::decode_code_stream(input, output, state, kLongRun, threads);
        ADD_FAILURE() << "no write failure after " << good << " bytes";
      } catch (const common::FatalError& error) {
        EXPECT_STREQ(error.what(), "Unable to write output file");
      }
    }
  }
}

}  // namespace
