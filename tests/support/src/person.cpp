/*
 * Plays queued steps from a Qt timer, at most one per tick, so it needs a running event loop in
 * its thread.
 */
#include "testsupport/person.h"

namespace sb::test {

Person::Person(std::deque<Step> steps, std::function<void(Person&, const Step&)> stuck, std::chrono::seconds patience)
    : steps_(std::move(steps)),
      stuck_(std::move(stuck)),
      patience_(patience),
      since_(std::chrono::steady_clock::now()) {
  connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
  timer_.start(20);
}

void Person::Replace(std::deque<Step> steps) {
  steps_ = std::move(steps);
  since_ = std::chrono::steady_clock::now();
}

void Person::Look() {
  if (steps_.empty()) return;
  if (steps_.front().ready()) {
    // Taken off the queue before act runs, since act may call Replace or spin an event loop that
    // enters Look again.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    since_ = std::chrono::steady_clock::now();
    step.act();
  } else if (std::chrono::steady_clock::now() - since_ > patience_) {
    Step missed = steps_.front();
    // Restarting the clock makes stuck_ fire once per patience period, not on every tick.
    since_ = std::chrono::steady_clock::now();
    stuck_(*this, missed);
  }
}

}  // namespace sb::test
