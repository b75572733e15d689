// A fixed set of threads that share out the parts of one task at a time.
//
// The parallel decoder runs three short passes over every window of a long
// block, a few hundred microseconds each. Starting threads for each would
// cost more than the passes gain, so the threads are started once; between
// tasks each watches for the next one for a short while before it sleeps.
//
// Parts are claimed, not assigned: each thread, the caller included, takes
// the next unclaimed part until none is left, and a task is done when its
// parts are, whichever threads ran them. On a busy machine some threads may
// not run for milliseconds; a task then never waits for a thread that has
// not started on it, only for parts already under way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace voice {

class WorkerPool {
 public:
  // `threads` counts the caller: up to threads - 1 workers are started, as
  // many as the system allows.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Calls part(i) once for every i in 0..parts-1 (at most 65535 parts),
  // spread over the threads, and returns when all calls have returned.
  // `part` must not throw.
  void run(unsigned parts, const std::function<void(unsigned)>& part);

 private:
  void work();
  // Runs unclaimed parts of the current task until none is left.
  void run_parts();
  // Watches for `condition` for a short while, then sleeps until `changed`
  // is notified with it true.
  template <typename Condition>
  void wait_until(Condition condition, std::condition_variable& changed);

  // The claims of the current task in one word, so that a claim can never
  // take a part of another task: task number, parts, next unclaimed part.
  static constexpr std::uint64_t task_of(std::uint64_t claims) { return claims >> 32; }
  static constexpr unsigned parts_of(std::uint64_t claims) { return (claims >> 16) & 0xFFFF; }
  static constexpr unsigned next_of(std::uint64_t claims) { return claims & 0xFFFF; }
  std::atomic<std::uint64_t> claims_{0};

  // The current task's parts; stays the same while any part is unfinished.
  const std::function<void(unsigned)>* part_ = nullptr;
  std::atomic<unsigned> finished_{0};

  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
};

}  // namespace voice
