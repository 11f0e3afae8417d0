// floor_bench [--count N] [--input FILE] [--level L]
//
// The floor under the export and the import: the least work a program must do
// to move the benchmark drawing's references into a workbook and back, written
// in plain C++ with no stand-in in the way (no database, no COM, no server).
// It makes the drawing of bench/dxf (N references, 100,000 by default, four
// attributes each) with ezdxf unless --input names one, then times each step
// on one core:
//   export: map the drawing, split it into group codes and values, build the
//           rows (texts formatted as the export formats them), write the
//           worksheet and comments XML, deflate them at zlib level L (1);
//   import: inflate the worksheet, find every cell's text, write the drawing
//           back (the unchanged bytes, fsynced).
// Not a test: run by hand after a build, pinned as the other benchmarks are
// (`taskset -c 2,3 build/bin/floor_bench`), beside bench/export and
// bench/import, so that their figures can be read as a distance from this one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

bool RunPython(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Tag {
  int code;
  std::string_view value;
};

// One line pair at a time: a group code, then its value; trailing CR and
// leading blanks of the code are dropped, as every reader must.
std::vector<Tag> Tokenise(std::string_view text) {
  std::vector<Tag> tags;
  tags.reserve(text.size() / 12);
  std::size_t pos = 0;
  auto line = [&]() -> std::string_view {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  };
  while (pos < text.size()) {
    std::string_view code = line();
    if (pos >= text.size()) break;
    std::string_view value = line();
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    int c = 0;
    std::from_chars(code.data(), code.data() + code.size(), c);
    tags.push_back({c, value});
  }
  return tags;
}

struct Row {
  std::string_view handle;
  std::string_view name;
  std::string_view layer;
  double x = 0, y = 0, z = 0, rotation = 0, sx = 1, sy = 1, sz = 1;
  std::vector<std::string_view> texts;
};

double Number(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  double d = 0;
  std::from_chars(v.data(), v.data() + v.size(), d);
  return d;
}

// Every INSERT of the ENTITIES section with the texts of its ATTRIBs.
std::vector<Row> CollectRows(const std::vector<Tag>& tags) {
  std::vector<Row> rows;
  bool inEntities = false;
  Row* current = nullptr;
  enum { kNone, kInsert, kAttrib } in = kNone;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const Tag& t = tags[i];
    if (t.code == 0) {
      if (t.value == "SECTION" && i + 1 < tags.size()) inEntities = tags[i + 1].value == "ENTITIES";
      in = kNone;
      if (!inEntities) continue;
      if (t.value == "INSERT") {
        rows.emplace_back();
        current = &rows.back();
        in = kInsert;
      } else if (t.value == "ATTRIB" && current) {
        current->texts.emplace_back();
        in = kAttrib;
      } else if (t.value == "SEQEND") {
        current = nullptr;
      }
      continue;
    }
    if (in == kInsert) {
      switch (t.code) {
        case 5: current->handle = t.value; break;
        case 2: current->name = t.value; break;
        case 8: current->layer = t.value; break;
        case 10: current->x = Number(t.value); break;
        case 20: current->y = Number(t.value); break;
        case 30: current->z = Number(t.value); break;
        case 41: current->sx = Number(t.value); break;
        case 42: current->sy = Number(t.value); break;
        case 43: current->sz = Number(t.value); break;
        case 50: current->rotation = Number(t.value); break;
        default: break;
      }
    } else if (in == kAttrib && t.code == 1) {
      current->texts.back() = t.value;
    }
  }
  return rows;
}

void Fixed(std::string& out, double v, int precision) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  out.append(buf, r.ptr);
}

void ColumnName(std::string& out, int col) {
  char buf[4];
  int n = 0;
  for (++col; col > 0; col = (col - 1) / 26) buf[n++] = static_cast<char>('A' + (col - 1) % 26);
  while (n) out.push_back(buf[--n]);
}

void Cell(std::string& out, int col, std::size_t row, std::string_view text) {
  out += "<c r=\"";
  ColumnName(out, col);
  out += std::to_string(row);
  out += "\" t=\"inlineStr\"><is><t>";
  for (char ch : text) {
    switch (ch) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(ch);
    }
  }
  out += "</t></is></c>";
}

// The worksheet as the export leaves it (a header row, then a row a
// reference: name, attribute texts, X Y Z rotation, scales, layer) and the
// comments part with the handle of each row.
void WriteParts(const std::vector<Row>& rows, std::string& sheet, std::string& comments) {
  sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet><sheetData>";
  comments = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments><commentList>";
  std::string text;
  std::size_t r = 1;
  for (const Row& row : rows) {
    ++r;
    sheet += "<row r=\"" + std::to_string(r) + "\">";
    int col = 0;
    Cell(sheet, col++, r, row.name);
    for (auto t : row.texts) Cell(sheet, col++, r, t);
    for (double v : {row.x, row.y, row.z}) {
      text.clear();
      Fixed(text, v, 4);
      Cell(sheet, col++, r, text);
    }
    text.clear();
    Fixed(text, row.rotation, 0);
    Cell(sheet, col++, r, text);
    for (double v : {row.sx, row.sy, row.sz}) {
      text.clear();
      Fixed(text, v, 4);
      Cell(sheet, col++, r, text);
    }
    Cell(sheet, col++, r, row.layer);
    sheet += "</row>";
    comments += "<comment ref=\"A" + std::to_string(r) + "\" authorId=\"0\"><text><t>";
    comments += row.handle;
    comments += "</t></text></comment>";
  }
  sheet += "</sheetData></worksheet>";
  comments += "</commentList></comments>";
}

std::string Deflate(const std::string& in, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Inflate(const std::string& in, std::size_t size) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string out(size, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The texts of every cell, as an import reads them.
std::size_t ScanCells(std::string_view xml) {
  std::size_t cells = 0, pos = 0;
  while ((pos = xml.find("<t>", pos)) != std::string_view::npos) {
    std::size_t end = xml.find("</t>", pos + 3);
    if (end == std::string_view::npos) break;
    ++cells;
    pos = end + 4;
  }
  return cells;
}

bool WriteFile(const std::string& path, const char* data, std::size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 100000;
  int level = 1;
  std::string input;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view a = argv[i];
    if (a == "--count") count = std::atol(argv[i + 1]);
    else if (a == "--input") input = argv[i + 1];
    else if (a == "--level") level = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: floor_bench [--count N] [--input FILE] [--level L]\n");
      return 2;
    }
  }
  auto dir = std::filesystem::temp_directory_path() / ("floor_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  if (input.empty()) {
    input = (dir / "drawing.dxf").string();
    if (!RunPython({"/usr/bin/python3", SB_BENCH_DXF_DIR "/make_drawing.py", input, std::to_string(count)})) {
      std::fprintf(stderr, "floor_bench: could not make the drawing (Debian's python3-ezdxf?)\n");
      return 1;
    }
  }

  int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(input.c_str());
    return 1;
  }
  auto t0 = Clock::now();
  auto size = static_cast<std::size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  std::string_view text(static_cast<const char*>(map), size);
  std::vector<Tag> tags = Tokenise(text);
  double tokenise = Seconds(t0);

  t0 = Clock::now();
  std::vector<Row> rows = CollectRows(tags);
  std::string sheet, comments;
  WriteParts(rows, sheet, comments);
  double build = Seconds(t0);

  t0 = Clock::now();
  std::string zsheet = Deflate(sheet, level), zcomments = Deflate(comments, level);
  double deflate = Seconds(t0);

  t0 = Clock::now();
  std::string back = Inflate(zsheet, sheet.size());
  std::size_t cells = ScanCells(back);
  double read = Seconds(t0);

  t0 = Clock::now();
  bool written = WriteFile((dir / "saved.dxf").string(), text.data(), text.size());
  double write = Seconds(t0);
  munmap(map, size);
  std::filesystem::remove_all(dir);
  if (!written || cells < rows.size()) {
    std::fprintf(stderr, "floor_bench: the drawing could not be written back, or cells were lost\n");
    return 1;
  }

  std::printf("drawing: %.1f MB, %zu tags, %zu references\n", size / 1e6, tags.size(), rows.size());
  std::printf("worksheet XML %.1f MB, comments XML %.1f MB, deflated at level %d to %.1f MB\n",
              sheet.size() / 1e6, comments.size() / 1e6, level, (zsheet.size() + zcomments.size()) / 1e6);
  std::printf("%-44s %8.3f s\n", "map and tokenise the drawing", tokenise);
  std::printf("%-44s %8.3f s\n", "build the rows, worksheet and comments XML", build);
  std::printf("%-44s %8.3f s\n", "deflate both parts", deflate);
  std::printf("%-44s %8.3f s\n", "inflate the worksheet, read every cell", read);
  std::printf("%-44s %8.3f s\n", "write the drawing back (fsync)", write);
  std::printf("%-44s %8.3f s\n", "export floor (tokenise + build + deflate)", tokenise + build + deflate);
  std::printf("%-44s %8.3f s\n", "import floor (tokenise + read + write)", tokenise + read + write);
  return 0;
}
