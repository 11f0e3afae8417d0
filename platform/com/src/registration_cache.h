#pragma once
// The registration files of running objects and class objects, as lookups
// read them: a file not replaced since it was last read is not read again.
// The file read last stays open, so its inode cannot be reused by another
// file while it is remembered: the same device, inode, size and modification
// time then mean the same, unchanged file (registrations are only ever
// replaced whole). Thread-safe.
#include <filesystem>

#include "remote_server.h"

namespace sb::com {

// What ReadRegistration would read from `file` now: false when the file is
// absent or does not read as a registration. *fresh (when given) tells
// whether the file was read now rather than remembered.
bool ReadRegistrationCached(const std::filesystem::path& file, Registration& out, bool* fresh = nullptr);

}  // namespace sb::com
