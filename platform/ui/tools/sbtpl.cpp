// sbtpl: checks dialog templates and menus (framework/templates.h) before they go
// into a resource module, so a malformed one stops the build, not the dialog.
//   sbtpl dialog FILE...   sbtpl menu FILE...   [--stamp FILE]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/files/atomic_replace.h"
#include "base/text.h"
#include "framework/templates.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sbtpl dialog|menu FILE... [--stamp FILE]\n");
    return 2;
  }
  std::string kind = argv[1];
  if (kind != "dialog" && kind != "menu") {
    std::fprintf(stderr, "sbtpl: the kind is dialog or menu, not %s\n", argv[1]);
    return 2;
  }
  const char* stamp = nullptr;
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    std::string file = argv[i];
    if (file == "--stamp" && i + 1 < argc) {
      stamp = argv[++i];
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
      ++failures;
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    sb::Status read = kind == "dialog" ? sb::ui::ParseDialogTemplate(bytes.str()).status()
                                       : sb::ui::ParseMenuTemplate(bytes.str()).status();
    if (!read) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), sb::ToUtf8(read.message()).c_str());
      ++failures;
    }
  }
  if (failures) return 1;
  if (stamp) {
    sb::Status written = sb::ReplaceFile(stamp, "checked\n");
    if (!written) {
      std::fprintf(stderr, "sbtpl: %s\n", sb::ToUtf8(written.message()).c_str());
      return 1;
    }
  }
  return 0;
}
