#pragma once
// Writes every byte, however many calls the kernel takes for it.
#include <string_view>

namespace sb {

// Retries short writes and interrupted calls; false with errno set at the
// first real failure (a full disk, a closed pipe). A write that makes no
// progress counts as a failure (ENOSPC) rather than a loop forever.
[[nodiscard]] bool WriteAll(int fd, std::string_view data);

}  // namespace sb
