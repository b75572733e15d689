#include "voice/code_pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "voice/pair_decoder.h"
#include "voice/parallel_decoder.h"

namespace voice {

namespace {

// What a code byte missing at the end of the input reads as.
constexpr std::uint8_t kMissingCodes = 0xFF;

// Takes up to `count` bytes of `input` into `codes`, then fills the rest with
// missing codes once the input has ended. Gives true if it had.
bool take_codes(ByteInput& input, std::uint8_t* codes, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count) {
    const std::span<const std::uint8_t> buffered = input.peek();
    if (buffered.empty()) {
      std::memset(codes + taken, kMissingCodes, count - taken);
      return true;
    }
    const std::size_t n = std::min(count - taken, buffered.size());
    std::memcpy(codes + taken, buffered.data(), n);
    input.skip(n);
    taken += n;
  }
  return false;
}

void put_samples(ByteOutput& output, const std::uint8_t* samples, std::size_t count) {
  while (count > 0) {
    const std::span<std::uint8_t> room = output.room(1);
    const std::size_t n = std::min(count, room.size());
    std::memcpy(room.data(), samples, n);
    output.commit(n);
    samples += n;
    count -= n;
  }
}

// The short form: decodes straight from the input's buffer into the output's.
bool decode_in_place(ByteInput& input, ByteOutput& output, AdpcmState& state, std::size_t count) {
  std::uint8_t missing[256];
  std::memset(missing, kMissingCodes, sizeof missing);
  bool ended = false;
  while (count > 0) {
    std::span<const std::uint8_t> codes = ended ? std::span(missing) : input.peek();
    if (codes.empty()) {
      ended = true;
      continue;
    }
    const std::span<std::uint8_t> samples = output.room(2);
    const std::size_t n = std::min({count, codes.size(), samples.size() / 2});
    decode_code_pairs(codes.data(), n, samples.data(), state);
    if (!ended) input.skip(n);
    output.commit(2 * n);
    count -= n;
  }
  return ended;
}

// Reading, decoding and writing of consecutive windows, each on its own
// thread, through a ring of window buffers that pass from the reader to the
// decoder (the calling thread) to the writer and back.
class Pipeline {
 public:
  Pipeline(ByteInput& input, ByteOutput& output, std::size_t count)
      : input_(input), output_(output), count_(count) {
    for (Window& window : windows_) {
      window.codes = std::make_unique<std::uint8_t[]>(kCodeWindowBytes);
      window.samples = std::make_unique<std::uint8_t[]>(2 * kCodeWindowBytes);
    }
  }

  // Gives true if the input ended before `count` bytes.
  bool run(AdpcmState& state, unsigned threads) {
    ParallelDecoder decoder(threads);
    std::thread reader([this] { guarded([this] { read_all(); }); });
    std::thread writer([this] { guarded([this] { write_all(); }); });
    guarded([&] { decode_all(decoder, state); });
    reader.join();
    writer.join();
    if (failure_) std::rethrow_exception(failure_);
    return input_ended_;
  }

 private:
  enum class Stage { kEmpty, kRead, kDecoded };

  struct Window {
    std::unique_ptr<std::uint8_t[]> codes;
    std::unique_ptr<std::uint8_t[]> samples;
    std::size_t count = 0;
    Stage stage = Stage::kEmpty;
  };

  static constexpr std::size_t kWindows = 3;

  std::size_t window_count() const { return (count_ + kCodeWindowBytes - 1) / kCodeWindowBytes; }

  // Waits until window `i` reaches `stage`; false if a thread failed.
  bool wait_for(std::size_t i, Stage stage) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || windows_[i % kWindows].stage == stage; });
    return !failure_;
  }

  void pass_on(std::size_t i, Stage stage) {
    {
      std::lock_guard lock(mutex_);
      windows_[i % kWindows].stage = stage;
    }
    changed_.notify_all();
  }

  void read_all() {
    for (std::size_t i = 0; i < window_count(); ++i) {
      if (!wait_for(i, Stage::kEmpty)) return;
      Window& window = windows_[i % kWindows];
      window.count = std::min(kCodeWindowBytes, count_ - i * kCodeWindowBytes);
      if (input_ended_) {
        std::memset(window.codes.get(), kMissingCodes, window.count);
      } else if (take_codes(input_, window.codes.get(), window.count)) {
        input_ended_ = true;
      }
      pass_on(i, Stage::kRead);
    }
  }

  void decode_all(ParallelDecoder& decoder, AdpcmState& state) {
    for (std::size_t i = 0; i < window_count(); ++i) {
      if (!wait_for(i, Stage::kRead)) return;
      Window& window = windows_[i % kWindows];
      decoder.decode(window.codes.get(), window.count, window.samples.get(), state);
      pass_on(i, Stage::kDecoded);
    }
  }

  void write_all() {
    for (std::size_t i = 0; i < window_count(); ++i) {
      if (!wait_for(i, Stage::kDecoded)) return;
      Window& window = windows_[i % kWindows];
      put_samples(output_, window.samples.get(), 2 * window.count);
      pass_on(i, Stage::kEmpty);
    }
  }

  // Runs one thread's share; a failure stops the other threads too.
  template <typename Share>
  void guarded(Share share) {
    try {
      share();
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      changed_.notify_all();
    }
  }

  ByteInput& input_;
  ByteOutput& output_;
  const std::size_t count_;
  std::array<Window, kWindows> windows_;
  bool input_ended_ = false;  // read by the caller only after the reader has stopped
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr failure_;
};

}  // namespace

unsigned decoding_threads(std::size_t count) {
  constexpr unsigned kMostThreads = 8;
  if (count < 2 * ParallelDecoder::kMinPartBytes) return 1;
  const unsigned available = std::max(std::thread::hardware_concurrency(), 1u);
  const std::size_t parts = std::min(count, kCodeWindowBytes) / ParallelDecoder::kMinPartBytes;
  return static_cast<unsigned>(std::min<std::size_t>({kMostThreads, available, parts}));
}

bool decode_code_stream(ByteInput& input, ByteOutput& output, AdpcmState& state, std::size_t count,
                        unsigned threads) {
  if (count <= kCodeWindowBytes) return decode_in_place(input, output, state, count);
  return Pipeline(input, output, count).run(state, threads);
}

}  // namespace voice
