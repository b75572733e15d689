// A fixed set of threads that share out the parts of one task at a time.
//
// The parallel decoder runs three short passes over every window of a long
// block, a few hundred microseconds each. Starting threads for each would
// cost more than the passes gain, and so would waking sleeping ones: on a
// busy machine a woken thread may start a hundred microseconds late. So the
// threads are started once, and between tasks each watches for the next one
// for a short while before it goes to sleep; the caller waits for the parts
// in the same way. Watching longer would take the processor from threads
// that have work when the machine has fewer free than the pool has threads. Thread i (the caller is
// thread 0) runs the parts i, i + threads, ... of each task, so no two
// threads ever contend for a part.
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
  // `threads` counts the caller: threads - 1 workers are started.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Calls part(i) once for every i in 0..parts-1, spread over the threads,
  // and returns when all calls have returned. `part` must not throw.
  void run(unsigned parts, const std::function<void(unsigned)>& part);

 private:
  void work(unsigned index);
  void run_share(unsigned index);
  // Watches for `condition` for a short while, then sleeps until `changed`
  // is notified with it true.
  template <typename Condition>
  void spin_until(Condition condition, std::condition_variable& changed);

  // The current task, written by run() before its number is posted.
  const std::function<void(unsigned)>* part_ = nullptr;
  unsigned parts_ = 0;

  std::atomic<std::uint64_t> task_number_{0};
  std::atomic<bool> stopping_{false};
  // Workers done with the current task.
  std::atomic<unsigned> finished_{0};
  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_cv_;
  std::vector<std::thread> workers_;
};

}  // namespace voice
