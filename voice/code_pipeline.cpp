#include "voice/code_pipeline.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "voice/pair_decoder.h"
#include "voice/parallel_decoder.h"

namespace voice {

namespace {

// Takes up to `most` code bytes into `window`; gives how many it took, fewer
// only once the codes have ended.
std::size_t take_codes(CodeSource& codes, std::uint8_t* window, std::size_t most) {
  std::size_t taken = 0;
  while (taken < most) {
    const std::span<const std::uint8_t> at_hand = codes.peek();
    if (at_hand.empty()) break;
    const std::size_t n = std::min(most - taken, at_hand.size());
    std::memcpy(window + taken, at_hand.data(), n);
    codes.take(n);
    taken += n;
  }
  return taken;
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
void decode_in_place(CodeSource& codes, ByteOutput& output, AdpcmState& state) {
  for (std::span<const std::uint8_t> at_hand = codes.peek(); !at_hand.empty();
       at_hand = codes.peek()) {
    const std::span<std::uint8_t> samples = output.room(2);
    const std::size_t n = std::min(at_hand.size(), samples.size() / 2);
    decode_code_pairs(at_hand.data(), n, samples.data(), state);
    codes.take(n);
    output.commit(2 * n);
  }
}

// Chooses, window by window, between decoding in one thread and with the
// worker pool: the threads pay only when the machine has processors to spare
// for them, and other programs may take those at any time. Each way is timed
// when it is used; the faster of the last times is used, and the other one
// tried again every few windows. Both ways give the same samples.
class WayChooser {
 public:
  explicit WayChooser(bool parallel_possible) : parallel_possible_(parallel_possible) {}

  bool parallel_next() {
    ++window_;
    if (!parallel_possible_) return false;
    if (serial_ == kUntried) return false;
    if (parallel_ == kUntried) return true;
    const bool faster = parallel_ < serial_;
    return window_ % kRetryEvery == 0 ? !faster : faster;
  }

  void took(bool parallel, std::chrono::steady_clock::duration time, std::size_t bytes) {
    if (bytes == 0) return;
    (parallel ? parallel_ : serial_) =
        std::chrono::duration<double>(time).count() / static_cast<double>(bytes);
  }

 private:
  static constexpr double kUntried = -1;
  static constexpr unsigned kRetryEvery = 8;

  bool parallel_possible_;
  unsigned window_ = 0;
  double serial_ = kUntried;  // seconds a byte, the last time
  double parallel_ = kUntried;
};

// Reading, decoding and writing of consecutive windows, each on its own
// thread, through a ring of window buffers that pass from the reader to the
// decoder (the calling thread) to the writer and back. The window in which
// the codes end, full or not, is the last.
class Pipeline {
 public:
  Pipeline(CodeSource& codes, ByteOutput& output) : codes_(codes), output_(output) {
    for (Window& window : windows_) {
      window.codes.reset(new std::uint8_t[kCodeWindowBytes]);
      window.samples.reset(new std::uint8_t[2 * kCodeWindowBytes]);
    }
  }

  // False, with no code taken, if the reading and writing threads could not
  // be started (a process or memory limit): the caller then decodes in one
  // thread. The decoder's pool runs with as many threads as could start.
  bool run(AdpcmState& state, unsigned threads) {
    ParallelDecoder decoder(threads);
    std::thread writer;
    std::thread reader;
    try {
      writer = std::thread([this] { guarded([this] { write_all(); }); });
    } catch (const std::system_error&) {
      return false;
    }
    try {
      reader = std::thread([this] { guarded([this] { read_all(); }); });
    } catch (const std::system_error&) {
      // The writer waits for a first window that will not come.
      {
        std::lock_guard lock(mutex_);
        given_up_ = true;
      }
      changed_.notify_all();
      writer.join();
      return false;
    }
    guarded([&] { decode_all(decoder, state); });
    reader.join();
    writer.join();
    if (failure_) std::rethrow_exception(failure_);
    return true;
  }

 private:
  enum class Stage { kEmpty, kRead, kDecoded };

  struct Window {
    std::unique_ptr<std::uint8_t[]> codes;
    std::unique_ptr<std::uint8_t[]> samples;
    std::size_t count = 0;
    bool last = false;
    Stage stage = Stage::kEmpty;
  };

  static constexpr std::size_t kWindows = 3;

  // Waits until window `i` reaches `stage`; gives it, or nullptr if a thread
  // failed.
  Window* wait_for(std::size_t i, Stage stage) {
    std::unique_lock lock(mutex_);
    Window& window = windows_[i % kWindows];
    changed_.wait(lock, [&] { return failure_ || given_up_ || window.stage == stage; });
    return failure_ || given_up_ ? nullptr : &window;
  }

  void pass_on(Window& window, Stage stage) {
    {
      std::lock_guard lock(mutex_);
      window.stage = stage;
    }
    changed_.notify_all();
  }

  void read_all() {
    for (std::size_t i = 0;; ++i) {
      Window* window = wait_for(i, Stage::kEmpty);
      if (window == nullptr) return;
      window->count = take_codes(codes_, window->codes.get(), kCodeWindowBytes);
      window->last = window->count < kCodeWindowBytes;
      pass_on(*window, Stage::kRead);
      if (window->last) return;
    }
  }

  void decode_all(ParallelDecoder& decoder, AdpcmState& state) {
    WayChooser chooser(decoder.threads() > 1);
    for (std::size_t i = 0;; ++i) {
      Window* window = wait_for(i, Stage::kRead);
      if (window == nullptr) return;
      const bool parallel = chooser.parallel_next();
      const auto start = std::chrono::steady_clock::now();
      if (parallel) {
        decoder.decode(window->codes.get(), window->count, window->samples.get(), state);
      } else {
        decode_code_pairs(window->codes.get(), window->count, window->samples.get(), state);
      }
      chooser.took(parallel, std::chrono::steady_clock::now() - start, window->count);
      const bool last = window->last;
      pass_on(*window, Stage::kDecoded);
      if (last) return;
    }
  }

  void write_all() {
    for (std::size_t i = 0;; ++i) {
      Window* window = wait_for(i, Stage::kDecoded);
      if (window == nullptr) return;
      put_samples(output_, window->samples.get(), 2 * window->count);
      const bool last = window->last;
      pass_on(*window, Stage::kEmpty);
      if (last) return;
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

  CodeSource& codes_;
  ByteOutput& output_;
  std::array<Window, kWindows> windows_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::exception_ptr failure_;
  bool given_up_ = false;  // the run could not start: the threads that did, end
};

}  // namespace

unsigned decoding_threads(std::size_t expected_bytes) {
  // Below 4 threads, the passes that find the parts' start states cost more
  // than the threads save; beyond 8 they save little more.
  constexpr unsigned kFewestThreads = 4;
  constexpr unsigned kMostThreads = 8;
  // Up to about four windows, starting the threads and touching the windows
  // cost what the overlap saves (measured: even at 1 MiB of codes).
  if (expected_bytes <= 4 * kCodeWindowBytes) return 0;
  const unsigned threads = std::min(std::thread::hardware_concurrency(), kMostThreads);
  return threads >= kFewestThreads ? threads : 1;
}

void decode_code_stream(CodeSource& codes, ByteOutput& output, AdpcmState& state,
                        unsigned threads) {
  if (threads == 0) {
    decode_in_place(codes, output, state);
  } else {
    if (!Pipeline(codes, output).run(state, threads)) decode_in_place(codes, output, state);
  }
}

}  // namespace voice
