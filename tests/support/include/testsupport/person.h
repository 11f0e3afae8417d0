#pragma once
// A person at a window, for the window tests: steps taken in turn, each
// once the window is ready for it. Readiness is checked some fifty times a
// second from the toolkit's event loop, so also while a dialog or a
// command runs a loop of its own. A step not ready in time calls `stuck`,
// which reports and may give the person other steps (Replace) to end the
// session with.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

namespace sb::test {

struct Step {
  std::string what;              // "click a reference", for the failure
  std::function<bool()> ready;
  std::function<void()> act;
};

class Person : public QObject {
 public:
  Person(std::deque<Step> steps, std::function<void(Person&, const Step& missed)> stuck,
         std::chrono::seconds patience = std::chrono::seconds(60));
  void Replace(std::deque<Step> steps);
  bool done() const { return steps_.empty(); }
  // The step waited for (empty when done).
  std::string next() const { return steps_.empty() ? std::string() : steps_.front().what; }

 private:
  void Look();

  std::deque<Step> steps_;
  std::function<void(Person&, const Step&)> stuck_;
  std::chrono::seconds patience_;
  std::chrono::steady_clock::time_point since_;
  QTimer timer_;
};

}  // namespace sb::test
