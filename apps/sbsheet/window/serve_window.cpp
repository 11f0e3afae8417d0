#include "serve_window.h"

#include <pthread.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include "base/paths.h"
#include "grid_window.h"
#include "framework/windowed.h"

namespace sb::sbsheet {

int ServeWithWindow(sb::sheetapp::ServeOptions serving) {
  // Every thread made from here on, the toolkit's too, leaves these signals
  // to the server's own signal thread.
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&taken, s);
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  if (!sb::ui::StartToolkit()) {
    std::fprintf(stderr, "%s: no display to show the window on (DISPLAY is not set)\n", serving.program.c_str());
    return 1;
  }
  std::promise<std::function<void()>> ready;
  int served = 0;
  std::thread server([&] {
    bool told = false;
    serving.on_ready = [&](const sb::sheetapp::ServerHooks& hooks) {
      told = true;
      ready.set_value(hooks.quit);
    };
    served = sb::sheetapp::Serve(serving);
    if (!told) ready.set_value(nullptr);
    QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
  });
  std::function<void()> quit = ready.get_future().get();
  int shown = quit ? RunGridWindow(sb::ExecutablePath(), true) : 0;
  if (quit) quit();  // ended another way than by the window's own Quit
  server.join();
  return served != 0 ? served : shown;
}

}  // namespace sb::sbsheet
