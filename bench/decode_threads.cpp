// Times DEPAKT's decoder on the codes of a packed .VOC block, in memory, at
// one thread and at more, for the benchmark:
//
//   decode_threads FILE.VOC [MOST_THREADS]
//   decode_threads --clock
//
// The codes (the bytes after the reference byte, L - 3 of them) are decoded a
// window at a time, as DEPAKT does, with 1, 2, 4 ... MOST_THREADS threads
// (default 8); each row is the best of 5 runs and says whether its samples
// are those of one thread. The first line gives the clock rate of the
// processor, measured by a chain of dependent additions, to turn times into
// cycles; --clock prints that rate alone, in GHz. Reading and writing files
// are not timed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "voice/code_pipeline.h"
#include "voice/parallel_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Eight additions that each wait for the one before: eight cycles.
inline void add_eight(unsigned long& sum) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm volatile(
      "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
      "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
      : "+r"(sum));
#else
  for (int k = 0; k < 8; ++k) {
    sum += 1;
#if defined(__GNUC__)
    asm volatile("" : "+r"(sum));
#endif
  }
#endif
}

// The clock rate, from the time of a long chain of additions.
double measured_ghz() {
  constexpr long kTurns = 50'000'000;
  double best = 1e9;
  unsigned long sum = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    for (long i = 0; i < kTurns; ++i) add_eight(sum);
    best = std::min(best, seconds_since(start));
  }
  return sum == 3 * 8 * static_cast<unsigned long>(kTurns) ? 8 * kTurns / best / 1e9 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--clock") {
    std::printf("%.2f\n", measured_ghz());
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "USAGE: decode_threads FILE.VOC [MOST_THREADS] | --clock\n");
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  constexpr std::size_t kFirstCode = 33;  // header, block head, reference byte
  if (bytes.size() < kFirstCode + 3) {
    std::fprintf(stderr, "decode_threads: %s holds no codes\n", argv[1]);
    return 1;
  }
  const std::size_t length = bytes[27] | bytes[28] << 8 | bytes[29] << 16;
  const std::size_t count = std::min(length - 3, bytes.size() - kFirstCode);
  const std::uint8_t* codes = bytes.data() + kFirstCode;
  const unsigned most = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 8;

  const double ghz = measured_ghz();
  std::printf("clock %.2f GHz; %zu code bytes, %zu samples\n", ghz, count, 2 * count);
  std::printf("| threads | ms | ns / sample | cycles / sample | × one thread | samples |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::vector<std::uint8_t> first(2 * count);
  std::vector<std::uint8_t> samples(2 * count);
  double one_thread = 0;
  for (unsigned threads = 1; threads <= most;
       threads = threads < most && 2 * threads > most ? most : 2 * threads) {
    voice::ParallelDecoder decoder(threads);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
      voice::AdpcmState state;
      const auto start = Clock::now();
      for (std::size_t at = 0; at < count; at += voice::kCodeWindowBytes) {
        const std::size_t n = std::min(voice::kCodeWindowBytes, count - at);
        decoder.decode(codes + at, n, samples.data() + 2 * at, state);
      }
      best = std::min(best, seconds_since(start));
    }
    if (threads == 1) {
      first = samples;
      one_thread = best;
    }
    const double per_sample = best / static_cast<double>(2 * count);
    std::printf("| %u | %.1f | %.2f | %.1f | %.2f | %s |\n", threads, best * 1e3, per_sample * 1e9,
                per_sample * ghz * 1e9, one_thread / best,
                samples == first ? "identical" : "DIFFERENT");
    if (threads == most) break;
  }
  return 0;
}
