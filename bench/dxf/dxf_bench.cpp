// dxf_bench [--count N] [--input FILE]
//
// Makes a drawing of N references (100,000 by default) with four attributes
// each with ezdxf, then loads and saves it with our reader and writer (in this
// process: time and peak resident memory from getrusage) and with ezdxf (in a
// child process running Debian's python), and prints both with their ratios.
// Goals: load at least 30 and save at least 20 times faster than ezdxf; our
// peak memory at most 2 times the file size. The reader and the writer use
// the processors the process may run on: pin it with taskset to compare.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "base/text.h"
#include "cad/dxf/dxf_file.h"

// Runs one fixed sequence in main: get a drawing, load it, save it unchanged, compare the bytes,
// edit attributes, save again, then hand the same drawing to ezdxf through Run and print both
// sides. The order matters because PeakKb reads a high-water mark, so a reading covers what this
// process did before it. The timestamps bracket just the reader and writer calls, leaving the
// comparison and the edits untimed. A failed load, save or child run ends with 1; 2 means that the
// unchanged save differed from the drawing.
extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Runs a program with an argument vector; its standard output, or nullopt.
std::optional<std::string> Run(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the spawn. argv[0] doubles as the program's
  // path, and posix_spawn does not search PATH for it.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copy of the write end. Were ours left open, the read loop would never
  // see end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  // Reading to the end before waitpid keeps a child that writes more than the pipe holds from
  // blocking while we wait for it.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Output from a child that was killed or exited non-zero is dropped, even if it was complete.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  // A short last block does not end the loop; the next read, which gets nothing from either file,
  // does. Two equal files of 2.5 MiB take four rounds: 1, 1, 0.5 and 0 MiB.
  for (;;) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0) return true;
  }
}

long PeakKb() {
  // ru_maxrss is in kilobytes on Linux and never falls. RUSAGE_SELF leaves out child processes, so
  // ezdxf's memory does not count here.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 100000;
  std::string input;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--input") == 0) input = argv[i + 1];
  }
  char dir_template[] = "/tmp/dxf_bench.XXXXXX";
  if (!mkdtemp(dir_template)) return 1;
  std::filesystem::path dir = dir_template;
  // Every way out removes the folder: a drawing of 100,000 references is
  // some 230 MB, and runs that stop early would pile them up in /tmp.
  struct RemoveOnExit {
    std::filesystem::path path;
    ~RemoveOnExit() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_on_exit{dir};
  std::filesystem::path drawing = input.empty() ? dir / "bench.dxf" : std::filesystem::path(input);
  if (input.empty()) {
    std::printf("making %ld references with ezdxf...\n", count);
    std::fflush(stdout);
    if (!Run({kPython, std::string(SB_BENCH_DIR) + "/make_drawing.py", drawing.string(), std::to_string(count)})) {
      std::fprintf(stderr, "the drawing could not be made (is python3-ezdxf installed?)\n");
      return 1;
    }
  }
  std::error_code size_error;
  std::uintmax_t size = std::filesystem::file_size(drawing, size_error);
  if (size_error) {
    std::fprintf(stderr, "%s: %s\n", drawing.c_str(), size_error.message().c_str());
    return 1;
  }
  double size_mb = static_cast<double>(size) / (1024 * 1024);
  long base_kb = PeakKb();

  auto t0 = std::chrono::steady_clock::now();
  sb::cad::dxf::ReadResult r = sb::cad::dxf::ReadDxfFile(drawing);
  auto t1 = std::chrono::steady_clock::now();
  if (!r) {
    std::fprintf(stderr, "our reader refused it: %s\n", r.error().Describe().c_str());
    return 1;
  }
  long load_peak_kb = PeakKb();
  auto ours = dir / "ours.dxf";
  auto t2 = std::chrono::steady_clock::now();
  if (sb::Status s = sb::cad::dxf::SaveDxfFile(*r->database, ours); !s) {
    std::fprintf(stderr, "our save failed: %s\n", sb::ToUtf8(s.message()).c_str());
    return 1;
  }
  auto t3 = std::chrono::steady_clock::now();
  long save_peak_kb = PeakKb();
  bool identical = SameFiles(drawing, ours);
  // A second save after an import changed every tenth reference's first
  // attribute: the patching path.
  std::size_t changed = 0;
  {
    AcDbBlockTableRecord* msp = nullptr;
    if (acdbOpenObject(msp, r->database->modelSpaceId(), AcDb::kForRead) == Acad::eOk) {
      std::size_t n = 0;
      for (const AcDbObjectId& id : msp->entityIds()) {
        AcDbBlockReference* ref = nullptr;
        if (n++ % 10 != 0 || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
        AcDbAttribute* att = nullptr;
        if (!ref->attributeIds().empty() &&
            ref->openAttribute(att, ref->attributeIds().front(), AcDb::kForWrite) == Acad::eOk) {
          if (att->setTextString(L"changed") == Acad::eOk) ++changed;
          (void)att->close();
        }
        (void)ref->close();
      }
      (void)msp->close();
    }
  }
  long change_peak_kb = PeakKb();
  auto t4 = std::chrono::steady_clock::now();
  if (sb::Status s = sb::cad::dxf::SaveDxfFile(*r->database, ours); !s) {
    std::fprintf(stderr, "our second save failed: %s\n", sb::ToUtf8(s.message()).c_str());
    return 1;
  }
  auto t5 = std::chrono::steady_clock::now();
  long peak_kb = PeakKb();
  r->database.reset();

  std::printf("running ezdxf on the same file...\n");
  std::fflush(stdout);
  auto ez =
      Run({kPython, std::string(SB_BENCH_DIR) + "/ezdxf_load_save.py", drawing.string(), (dir / "ezdxf.dxf").string()});
  double ez_load = 0, ez_save = 0;
  long ez_peak = 0;
  if (!ez || std::sscanf(ez->c_str(), "%lf %lf %ld", &ez_load, &ez_save, &ez_peak) != 3) {
    std::fprintf(stderr, "ezdxf did not run\n");
    return 1;
  }

  double load = Seconds(t0, t1), save = Seconds(t2, t3);
  std::printf("\ndrawing: %ld references x 4 attributes, %.1f MB; unchanged save %s\n", count, size_mb,
              identical ? "byte-identical" : "DIFFERS");
  std::printf("%-8s %10s %10s %12s %12s\n", "", "load s", "save s", "peak MB", "peak / file");
  std::printf("%-8s %10.3f %10.3f %12.1f %12.2f   (load peak %.1f MB, process before load %.1f MB)\n", "ours",
              load, save, peak_kb / 1024.0, peak_kb / 1024.0 / size_mb, load_peak_kb / 1024.0, base_kb / 1024.0);
  std::printf("%-8s %10.3f %10.3f %12.1f %12.2f\n", "ezdxf", ez_load, ez_save, ez_peak / 1024.0,
              ez_peak / 1024.0 / size_mb);
  std::printf("%-8s %9.1fx %9.1fx\n", "faster", ez_load / load, ez_save / save);
  std::printf("ours, save after %zu attribute changes: %.3f s\n", changed, Seconds(t4, t5));
  std::printf("ours, peak after the first save %.1f MB, after the changes %.1f MB\n", save_peak_kb / 1024.0,
              change_peak_kb / 1024.0);
  std::printf("processors: %u\n", sb::UsableProcessors());
  std::printf("goals: load 30x and save 20x faster, peak at most 2 x file: %s\n",
              ez_load / load >= 30 && ez_save / save >= 20 && peak_kb / 1024.0 <= 2 * size_mb ? "met" : "NOT met");
  return identical ? 0 : 2;
}
