#include "voice/worker_pool.h"

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice {

namespace {

// How long an idle worker watches for the next task before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// A short pause in a wait loop, easing the core for its sibling thread.
inline void relax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 1; i < threads; ++i) workers_.emplace_back([this, i] { work(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  posted_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::run_share(unsigned index) {
  for (unsigned part = index; part < parts_; part += threads()) (*part_)(part);
}

void WorkerPool::run(unsigned parts, const std::function<void(unsigned)>& part) {
  part_ = &part;
  parts_ = parts;
  finished_.store(0, std::memory_order_relaxed);
  {
    // Under the lock, so that a worker about to sleep cannot miss the task.
    std::lock_guard lock(mutex_);
    task_number_.fetch_add(1, std::memory_order_release);
  }
  posted_.notify_all();
  run_share(0);
  // Every worker reports, even one without a part: only then may the next
  // task overwrite part_ and parts_.
  const auto workers = static_cast<unsigned>(workers_.size());
  spin_until([&] { return finished_.load(std::memory_order_acquire) == workers; }, finished_cv_);
}

template <typename Condition>
void WorkerPool::spin_until(Condition condition, std::condition_variable& changed) {
  const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  for (unsigned spins = 1; !condition(); ++spins) {
    relax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > deadline) {
      std::unique_lock lock(mutex_);
      changed.wait(lock, condition);
      return;
    }
  }
}

void WorkerPool::work(unsigned index) {
  std::uint64_t seen = 0;
  for (;;) {
    spin_until(
        [&] {
          return stopping_.load(std::memory_order_relaxed) ||
                 task_number_.load(std::memory_order_acquire) != seen;
        },
        posted_);
    if (stopping_.load()) return;
    seen = task_number_.load(std::memory_order_acquire);
    run_share(index);
    const auto workers = static_cast<unsigned>(workers_.size());
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == workers) {
      // Under the lock, so that a caller about to sleep cannot miss it.
      std::lock_guard lock(mutex_);
      finished_cv_.notify_one();
    }
  }
}

}  // namespace voice
