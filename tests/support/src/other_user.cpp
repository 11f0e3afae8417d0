/*
 * Creates a local user for the object's lifetime so that tests can give files to it; without root
 * or when useradd fails, why_not_ holds the reason and made_ is not set, so the destructor removes
 * nothing.
 */
#include "testsupport/other_user.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

#include "testsupport/run_program.h"

namespace sb::test {

OtherUser::OtherUser() {
  if (::geteuid() != 0) {
    why_not_ = "needs a second local user, which only root can make here; run the tests as root to include it";
    return;
  }
  // One per test process: tests run in parallel and each removes its own.
  name_ = "sbtest" + std::to_string(::getpid());
  ProgramResult made =
      RunProgram("/usr/sbin/useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", name_});
  passwd* pw = made.exit_code == 0 ? ::getpwnam(name_.c_str()) : nullptr;
  if (!pw) {
    why_not_ = "useradd " + name_ + " failed: " + made.err;
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  made_ = true;
}

OtherUser::~OtherUser() {
  if (made_) RunProgram("/usr/sbin/userdel", {name_});
}

void OtherUser::Own(const std::filesystem::path& path) const {
  // lchown changes a symbolic link itself, not the file it points to.
  if (::lchown(path.c_str(), uid_, gid_) != 0) throw std::runtime_error("lchown " + path.string() + " failed");
}

}  // namespace sb::test
