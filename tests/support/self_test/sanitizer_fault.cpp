// A program with one deliberate fault for the sanitizer build to report:
//   sbtest_sanitizer_fault leak|race|none [DELAY-MS]
// DELAY-MS waits first, so that the program outlives the one that started it.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void* volatile g_kept = nullptr;
int g_shared = 0;

void Leak() {
  g_kept = std::malloc(4096);
  g_kept = nullptr;  // the last pointer to it is gone
}

// Both threads write g_shared; the relaxed flag orders them in time only, not
// for the thread sanitizer, so the race is found on every run.
void Race() {
  std::atomic<bool> written{false};
  std::thread other([&] {
    g_shared = 1;
    written.store(true, std::memory_order_relaxed);
  });
  while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
  g_shared = 2;
  other.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  if (std::strcmp(argv[1], "leak") == 0) Leak();
  else if (std::strcmp(argv[1], "race") == 0) Race();
  else if (std::strcmp(argv[1], "none") != 0) return 2;
  return 0;
}
