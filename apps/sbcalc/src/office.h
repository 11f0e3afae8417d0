#pragma once
// The Calc this server drives: found running for this user's session, or
// started. Calc listens on a UNO pipe (never a TCP port) whose name is kept
// in "calc.pipe" in the per-user runtime folder beside the process id, and
// it runs on a profile of its own under the per-user root
// ("calc-profile"), so a person's own office settings and documents are
// never touched.
//
// The office puts a pipe's socket where its runtime puts every pipe (the
// system's temporary folder, under a name that carries the user id); the
// name given here is random for every start, and only that socket is
// removed when the Calc started here ends.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "base/status.h"

namespace sb::sbcalc {

class Office {
 public:
  struct Options {
    bool headless = false;  // no windows: for batch use and tests
    // An office started here ends when the thread that started it ends, for
    // a starter that must not leave one behind whatever way it ends (a
    // test program). A server's office outlives a server that crashed, and
    // the next one finds it with the person's workbooks.
    bool ends_with_starter = false;
  };

  // The Calc of this session, found or started (waiting, bounded, until it
  // answers), or why neither works.
  static sb::Result<std::unique_ptr<Office>> FindOrStart(const Options& options);
  ~Office();
  Office(const Office&) = delete;
  Office& operator=(const Office&) = delete;

  const css::uno::Reference<css::uno::XComponentContext>& context() const { return context_; }
  const css::uno::Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }
  pid_t pid() const { return pid_; }
  bool started_here() const { return started_; }
  bool headless() const { return headless_; }

  // `on_end` runs once, on a thread of its own, when the Calc process has
  // ended (closed by a person, crashed, killed).
  void Watch(std::function<void()> on_end);
  // Ends the Calc when it was started here (a Calc found running is left
  // as it is), and stops watching.
  void End();

 private:
  Office() = default;
  sb::Status Connect(const std::string& pipe, int wait_ms);
  sb::Status Start(const Options& options);
  bool Alive();
  void StopWatching();

  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  pid_t pid_ = -1;
  bool started_ = false;
  bool headless_ = false;
  bool reaped_ = false;
  int last_status_ = 0;
  std::string pipe_;
  std::thread watcher_;
  std::atomic<bool> stop_{false};
};

}  // namespace sb::sbcalc
