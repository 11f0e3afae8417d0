#pragma once
// Saving a drawing the way CAD hosts do, without ever leaving a half-written
// file: the new content goes to a temporary file beside the target, is
// flushed to the disk (fsync), and then renamed over the target. The file it
// replaces stays as the target's name with the extension .bak (plan.dxf ->
// plan.bak), replacing an older .bak. When anything fails the target is left
// exactly as it was and the error says which step failed and why.
#include <filesystem>
#include <optional>
#include <string_view>

#include "cad/dxf/error.h"

namespace cad::dxf {

// Writes a file in pieces and puts it in place at Commit. Until then the
// target is untouched; a writer destroyed without Commit (or after a failure)
// removes its temporary file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside the target.
  [[nodiscard]] std::optional<DxfError> Open(const std::filesystem::path& target);
  [[nodiscard]] std::optional<DxfError> Write(std::string_view data);
  // Flushes, keeps the previous file as .bak (when asked) and renames.
  [[nodiscard]] std::optional<DxfError> Commit(bool keep_backup = true);

 private:
  void Abort();
  std::filesystem::path target_;
  std::string temp_;
  int fd_ = -1;
};

// The backup name of a target: its extension replaced by ".bak".
std::filesystem::path BackupPathOf(const std::filesystem::path& target);

// Nullopt on success; otherwise the reason, the target untouched. With
// keep_backup false no .bak is made.
[[nodiscard]] std::optional<DxfError> ReplaceFileAtomically(const std::filesystem::path& target,
                                                            std::string_view content,
                                                            bool keep_backup = true);

}  // namespace cad::dxf
