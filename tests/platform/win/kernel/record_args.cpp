// A stand-in opener for the shell tests: writes its working folder and its
// arguments, each ended by a NUL byte, to the file named by SB_TEST_RECORD,
// whole or not at all (written aside, then renamed).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("SB_TEST_RECORD");
  if (!record) return 2;
  char cwd[4096] = {};
  if (!getcwd(cwd, sizeof cwd)) return 3;
  std::string content = std::string(cwd) + '\0';
  for (int i = 1; i < argc; ++i) content += std::string(argv[i]) + '\0';
  const std::string temp = std::string(record) + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return 4;
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return std::rename(temp.c_str(), record) == 0 ? 0 : 5;
}
