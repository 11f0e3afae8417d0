#pragma once
// One hive as this process sees it: the tree last read from its file with
// this process's pending changes on top, and the journal of those changes.
// Writing locks the file's companion lock (flock on "<file>.lock"), re-reads
// the file, replays the journal onto what another process may have written
// meanwhile and replaces the file atomically, so concurrent writers lose
// nothing. Not thread-safe: the registry's lock guards every call.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "registry_tree.h"
#include "win/types.h"

namespace sb::win::reg {

class Hive {
 public:
  Hive(std::wstring root_name, std::string file_name);

  const std::wstring& root_name() const { return root_name_; }

  // Follows the per-user root (a changed root starts the hive over) and
  // re-reads the file when it changed on disk since it was last seen.
  void Sync();

  Key& tree() { return tree_; }

  // Applies a change now and keeps it for the next Write.
  void Change(Op op);

  // Writes the pending changes: ERROR_SUCCESS, or ERROR_CANTWRITE with the
  // changes still pending.
  [[nodiscard]] LONG Write();
  bool pending() const { return !journal_.empty(); }

  // Forgets the tree and every pending change.
  void Forget();

  // When the file was last written, as Windows reports key times.
  FILETIME LastWriteTime() const;

 private:
  struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const struct stat& st);

  // Reads and parses the file into `out`; a damaged file is moved aside
  // (which needs the lock held) and gives an empty tree. False when the file
  // is damaged and could not be moved aside, or cannot be read at all.
  bool ReadFile(Key& out, FileStamp& stamp, bool locked);
  void Reload();
  void ReportDamage(int line, const std::string& reason, const std::string& outcome);
  void ReportRefusal(const std::string& why);
  void ReportWriteFailure(const std::string& why);
  // Whether the root and registry folder, where they exist, are the user's own.
  sb::Status CheckFolders() const;

  std::wstring root_name_;
  std::string file_name_;
  std::string user_root_;       // the per-user root file_ lies in
  std::filesystem::path file_;  // empty until the first Sync
  Key tree_;
  std::vector<Op> journal_;
  FileStamp seen_;
  bool seen_valid_ = false;
  bool unwritable_ = false;  // a damaged file is still in place: never overwrite it
  FileStamp reported_;       // the damaged file last reported
  sb::Status folder_ = sb::Status::Ok();  // refused: the folder is not the user's own, nothing read or written
  std::string reported_refusal_;  // the last refused file's reason, reported once
};

}  // namespace sb::win::reg
