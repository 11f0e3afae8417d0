#pragma once
// A file replaced all at once: the new content goes to a temporary file
// beside the target, is flushed to the disk, and is renamed over the target;
// the folder is flushed too, so the rename itself survives a crash. A crash
// or a failure leaves either the old file or the new one, never half of one,
// and a failure leaves no temporary file behind.
//
// Symbolic links are never followed: the temporary file is made exclusively
// (a link planted at its name makes the step fail), and a link at the target
// is itself replaced by the new file while the file it names stays as it
// was. A caller that means to write through a link resolves it first.
#include <filesystem>
#include <string_view>

#include "base/files/unique_fd.h"
#include "base/status.h"

namespace sb {

struct ReplaceOptions {
  enum class Mode {
    kKeepTarget,  // the target's permissions; a new file as any new file (0666 less the umask)
    kPrivate,     // 0600 whatever the target had: the user's own state
  };
  Mode mode = Mode::kKeepTarget;
  // The previous content stays under the target's name with the extension
  // ".bak" (plan.dxf -> plan.bak), replacing an older backup: a hard link
  // where the file system allows one (instant, and the target is never
  // missing), else a copy.
  bool keep_backup = false;
};

// The backup name of a target: its extension replaced by ".bak".
std::filesystem::path BackupPathOf(const std::filesystem::path& target);

// Writes a file in pieces and puts it in place at Commit. Until then the
// target is untouched; a writer destroyed without Commit, or after a failure,
// removes its temporary file.
class AtomicReplace {
 public:
  explicit AtomicReplace(std::filesystem::path target, ReplaceOptions options = {});
  ~AtomicReplace();
  AtomicReplace(const AtomicReplace&) = delete;
  AtomicReplace& operator=(const AtomicReplace&) = delete;

  // Makes the temporary file with its final permissions. Refused for a
  // target that is a folder or another thing that is not a file.
  Status Open();
  // For writers that open the file by name (an archive library): the
  // temporary file, which exists from Open on.
  const std::filesystem::path& temp_path() const { return temp_; }
  Status Write(std::string_view data);
  // Flushes, keeps the backup when asked, renames and flushes the folder.
  Status Commit();

 private:
  Status Fail(Status why);
  void Abort();

  std::filesystem::path target_;
  ReplaceOptions options_;
  std::filesystem::path temp_;
  UniqueFd fd_;
};

// The whole content at once; Ok, or the reason with the target untouched.
Status ReplaceFile(const std::filesystem::path& target, std::string_view content, ReplaceOptions options = {});

}  // namespace sb
