#include "base/files/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace sb {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesExactlyOnceWhateverWayItLeaves) {
  int raw = OpenNull();
  {
    UniqueFd a(raw);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    UniqueFd c;
    c = std::move(b);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Assigning closes what was held; release gives it up unclosed.
  int first = OpenNull(), second = OpenNull();
  UniqueFd held(first);
  held = UniqueFd(second);
  EXPECT_FALSE(IsOpen(first));
  int given = held.release();
  EXPECT_FALSE(held);
  EXPECT_TRUE(IsOpen(given));
  held.reset(given);
  EXPECT_TRUE(held.Close());
  EXPECT_FALSE(held);
  EXPECT_FALSE(IsOpen(given));
  EXPECT_FALSE(held.Close());  // nothing left to close
}

}  // namespace
}  // namespace sb
