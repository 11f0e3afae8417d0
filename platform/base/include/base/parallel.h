#pragma once
// Work shared over the processors this process may use.
#include <cstddef>
#include <functional>

#include "base/processors.h"

namespace sb {

// Calls fn(i) once for every i in [0, count), on up to `threads` threads
// (the caller's among them), and returns when all calls have returned. The
// items are taken in order, so the first ones finish first. fn must not
// throw.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& fn);

}  // namespace sb
