#pragma once
// A second local user, for tests of what another user on the machine can do
// to ours. Made with useradd when the test runs as root and removed again at
// the end; otherwise there is none and the test skips, saying why:
//   sb::test::OtherUser other;
//   if (!other) GTEST_SKIP() << other.why_not();
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace sb::test {

class OtherUser {
 public:
  OtherUser();
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  explicit operator bool() const { return made_; }
  const std::string& why_not() const { return why_not_; }
  uid_t uid() const { return uid_; }

  // Gives `path` to this user as if they had made it (a symlink itself, not
  // what it points to).
  void Own(const std::filesystem::path& path) const;

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
  std::string why_not_;
};

}  // namespace sb::test
