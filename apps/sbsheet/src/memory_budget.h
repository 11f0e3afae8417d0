#pragma once
// The memory the server's open workbooks may take together. Each workbook
// the server opens is charged what its parts inflate to (the sizes its zip
// declares: the reader inflates no part beyond them), and a workbook that
// would take the open ones past the limit is refused before it is read. The
// limit is SBSHEET_MEMORY_LIMIT in the server's environment (bytes, or with
// K, M or G), by default a quarter of the machine's memory.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sb::sheet {
class Workbook;
}

namespace sb::sbsheet {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  // The limit from SBSHEET_MEMORY_LIMIT, or the default; a value that is no
  // size is reported on standard error and the default taken.
  static MemoryBudget FromEnvironment();

  // What opening `file` is charged, or why it may not be opened.
  struct Decision {
    std::uint64_t charge = 0;
    std::optional<std::wstring> refusal;
  };
  Decision Consider(const std::filesystem::path& file);
  void Charge(const std::shared_ptr<sb::sheet::Workbook>& book, std::uint64_t bytes);

  std::uint64_t limit() const { return limit_; }

 private:
  std::uint64_t InUse();

  std::uint64_t limit_;
  std::vector<std::pair<std::weak_ptr<sb::sheet::Workbook>, std::uint64_t>> charged_;
};

// "12 MB": sizes in a message.
std::wstring Megabytes(std::uint64_t bytes);

}  // namespace sb::sbsheet
