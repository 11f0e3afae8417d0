// Writes ROWS rows of 12 text cells with a comment on column A of each row
// through the workbook model, saves and reloads the workbook; then has
// openpyxl do the same (openpyxl_bench.py) and prints both with the ratios.
//
//   sheet_file_bench [ROWS] [--no-reference]   (default 100000 rows; the
//   option leaves openpyxl out, for profiling our side alone)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "base/text.h"
#include "sheet/model/application.h"
#include "sheet/xlsx/xlsx_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace sb::sheet;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// Runs the openpyxl script with an argument vector and reads its "step seconds" lines.
std::map<std::string, double> RunOpenpyxl(int rows, const std::filesystem::path& file) {
  std::map<std::string, double> steps;
  int out[2];
  if (pipe(out) != 0) return steps;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::string r = std::to_string(rows), f = file.string();
    execl("/usr/bin/python3", "python3", SB_OPENPYXL_BENCH_SCRIPT, r.c_str(), f.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  char name[32];
  double seconds;
  for (const char* p = text.c_str(); std::sscanf(p, "%31s %lf", name, &seconds) == 2;) {
    steps[name] = seconds;
    p = std::strchr(p, '\n');
    if (!p) break;
    ++p;
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const bool reference = !(argc > 2 && std::string(argv[2]) == "--no-reference");
  const auto dir = std::filesystem::temp_directory_path() / ("sheet_file_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct RemoveAtExit {
    std::filesystem::path dir;
    ~RemoveAtExit() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  const auto ours = dir / "ours.xlsx", theirs = dir / "openpyxl.xlsx";

  std::map<std::string, double> we;
  auto t = Clock::now();
  Application app;
  Workbook* book = app.AddWorkbook();
  Worksheet* sheet = book->Sheet(0);
  (void)sheet->Rename(L"Blocks");
  // Hexadecimal handles as the export writes them, without a printf per row.
  auto hex = [](unsigned v) {
    std::wstring out;
    do {
      out.insert(out.begin(), L"0123456789ABCDEF"[v % 16]);
      v /= 16;
    } while (v);
    return out;
  };
  // std::to_wstring formats through swprintf, which would cost more than the
  // model's part of each cell: the texts are spelt by hand.
  auto cell_text = [](int r, int c) {
    wchar_t buf[32];
    wchar_t* p = buf + 32;
    do *--p = static_cast<wchar_t>(L'0' + c % 10); while (c /= 10);
    *--p = L'c';
    do *--p = static_cast<wchar_t>(L'0' + r % 10); while (r /= 10);
    *--p = L'r';
    return std::wstring(p, static_cast<std::size_t>(buf + 32 - p));
  };
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 12; ++c) (void)sheet->SetValue({r, c}, CellValue::Text(cell_text(r, c)));
    (void)sheet->AddComment({r, 1}, hex(0x1000 + static_cast<unsigned>(r)), L"Sheetbond");
  }
  we["write"] = Since(t);
  t = Clock::now();
  auto saved = xlsx::SaveWorkbook(*book, ours);
  we["save"] = Since(t);
  if (!saved) {
    std::fprintf(stderr, "save failed: %s\n", sb::ToUtf8(saved.message()).c_str());
    return 1;
  }
  t = Clock::now();
  auto back = xlsx::LoadWorkbook(ours);
  we["load"] = Since(t);
  if (!back || (*back)->Sheet(0)->Value({rows, 12}) != CellValue::Text(L"r" + std::to_wstring(rows) + L"c12")) {
    std::fprintf(stderr, "load failed: %s\n", back ? "wrong content" : sb::ToUtf8(back.message()).c_str());
    return 1;
  }
  const long rss = PeakRssMb();
  const auto size = std::filesystem::file_size(ours);

  auto they = reference ? RunOpenpyxl(rows, theirs) : std::map<std::string, double>();
  std::printf("%d rows x 12 text cells, a comment on column A of each row\n", rows);
  std::printf("%-6s %12s %12s %8s\n", "step", "model+xlsx", "openpyxl", "ratio");
  for (const char* step : {"write", "save", "load"}) {
    double a = we[step], b = they.count(step) ? they[step] : 0;
    std::printf("%-6s %11.3fs %11.3fs %7.1fx\n", step, a, b, a > 0 && b > 0 ? b / a : 0.0);
  }
  std::printf("file: %.1f MB (openpyxl's %.1f MB); peak memory of this process %ld MB\n", size / 1e6,
              std::filesystem::exists(theirs) ? std::filesystem::file_size(theirs) / 1e6 : 0.0, rss);
  return 0;
}
