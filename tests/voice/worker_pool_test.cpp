// The worker pool runs every part of every task exactly once, and a task
// ends only after all its parts have.
#include "voice/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryPartOnceBeforeReturning) {
  for (const unsigned threads : {1u, 2u, 5u}) {
    voice::WorkerPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    // Many tasks in a row, so that a thread still busy with one task would
    // show up as a part run twice or not at all in the next.
    for (int task = 0; task < 300; ++task) {
      for (const unsigned parts : {0u, 1u, 3u, 17u, 64u}) {
        std::vector<std::atomic<int>> runs(parts);
        pool.run(parts, [&](unsigned part) { runs[part].fetch_add(1); });
        for (unsigned part = 0; part < parts; ++part) {
          ASSERT_EQ(runs[part].load(), 1)
              << threads << " threads, task " << task << ", part " << part << " of " << parts;
        }
      }
    }
  }
}

}  // namespace
