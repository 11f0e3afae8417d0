#pragma once
// A file replaced all at once: written under a temporary name in the target's
// folder, flushed to disk, renamed over the target, the folder flushed too. A
// crash or a failure leaves either the old file or the new one, never half.
#include <filesystem>

#include "sheet/model/status.h"

namespace sb::sheet::xlsx {

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file (mode 0666 less the umask, as a new file gets).
  Status Create();
  const std::filesystem::path& temp_path() const { return temp_; }
  // Flushes the written temporary file and puts it in the target's place.
  Status Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

}  // namespace sb::sheet::xlsx
