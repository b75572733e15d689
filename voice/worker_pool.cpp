#include "voice/worker_pool.h"

#include <chrono>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice {

namespace {

// How long a thread watches for what it waits for before it sleeps.
constexpr auto kWatchTime = std::chrono::microseconds(50);

// A short pause in a wait loop, easing the core for its sibling thread.
inline void relax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

// A thread that cannot be started (a process or memory limit, a stack that
// cannot be mapped) means a smaller pool, down to the caller alone: the
// parts are claimed, so any number of threads runs every task.
WorkerPool::WorkerPool(unsigned threads) {
  workers_.reserve(threads);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  posted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

template <typename Condition>
void WorkerPool::wait_until(Condition condition, std::condition_variable& changed) {
  const auto deadline = std::chrono::steady_clock::now() + kWatchTime;
  for (unsigned spins = 1; !condition(); ++spins) {
    relax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > deadline) {
      std::unique_lock lock(mutex_);
      changed.wait(lock, condition);
      return;
    }
  }
}

void WorkerPool::run_parts() {
  std::uint64_t claims = claims_.load(std::memory_order_acquire);
  while (next_of(claims) < parts_of(claims)) {
    if (!claims_.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel)) continue;
    // The task cannot end before this part does, so part_ is its own.
    const unsigned parts = parts_of(claims);
    (*part_)(next_of(claims));
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
      // Under the lock, so that a caller about to sleep cannot miss it.
      std::lock_guard lock(mutex_);
      done_.notify_one();
    }
    claims = claims_.load(std::memory_order_acquire);
  }
}

void WorkerPool::run(unsigned parts, const std::function<void(unsigned)>& part) {
  if (parts == 0) return;
  part_ = &part;
  finished_.store(0, std::memory_order_relaxed);
  {
    // Under the lock, so that a worker about to sleep cannot miss the task.
    std::lock_guard lock(mutex_);
    const std::uint64_t task = task_of(claims_.load(std::memory_order_relaxed)) + 1;
    claims_.store(task << 32 | std::uint64_t{parts} << 16, std::memory_order_release);
  }
  if (parts > 1) posted_.notify_all();
  run_parts();
  wait_until([&] { return finished_.load(std::memory_order_acquire) == parts; }, done_);
}

void WorkerPool::work() {
  std::uint64_t seen = 0;
  for (;;) {
    wait_until(
        [&] {
          return stopping_.load(std::memory_order_relaxed) ||
                 task_of(claims_.load(std::memory_order_acquire)) != seen;
        },
        posted_);
    if (stopping_.load()) return;
    seen = task_of(claims_.load(std::memory_order_acquire));
    run_parts();
  }
}

}  // namespace voice
