/*
 * Runs fn(i) for each index below count on the calling thread and up to threads - 1 helpers, which
 * claim indexes from one shared atomic counter.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace sb {

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& fn) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(i);
  };
  std::size_t helpers = std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count > 1 ? count - 1 : 0);
  // Declared after the counter and work, so its destructor joins the helpers before those two go.
  std::vector<std::jthread> pool;
  pool.reserve(helpers);
  for (std::size_t k = 0; k < helpers; ++k) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {  // no thread to be had: fewer do the work
      break;
    }
  }
  work();
}

}  // namespace sb
