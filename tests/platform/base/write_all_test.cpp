#include "base/files/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "base/files/unique_fd.h"

namespace sb {
namespace {

TEST(WriteAll, WritesEveryByteThroughShortWrites) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  // Far more than a pipe holds, so the kernel takes it in many short writes.
  std::string data(4 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  std::string got;
  std::thread reader([&] {
    char buffer[1000];  // small reads keep the writer's calls short
    ssize_t n;
    while ((n = ::read(read_end.get(), buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  });
  bool ok = WriteAll(write_end.get(), data);
  write_end.reset();
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(got == data) << got.size() << " bytes of " << data.size();
}

TEST(WriteAll, FailsWithTheSystemsReason) {
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  errno = 0;
  EXPECT_FALSE(WriteAll(full.get(), "no room"));
  EXPECT_EQ(errno, ENOSPC);
  errno = 0;
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write is no failure
}

}  // namespace
}  // namespace sb
