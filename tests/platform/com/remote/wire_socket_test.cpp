// The wire's sockets: private folder and file, framing with its size cap, and
// the peer check that keeps other users out.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "base/paths.h"
#include "base/text.h"
#include "com/remote/wire_format.h"
#include "com/remote/wire_socket.h"
#include "testsupport/temp_home.h"

namespace sb::com::wire {
namespace {

struct Pair {
  UniqueFd a, b;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a.reset(fds[0]);
    b.reset(fds[1]);
  }
};

TEST(WireSocket, FramesComeBackWholeAndInOrder) {
  Pair p;
  std::vector<std::uint8_t> big(3 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // The big frame exceeds the socket buffer, so the writer needs a reader.
  std::thread writer([&] {
    EXPECT_TRUE(WriteFrame(p.a.get(), std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(WriteFrame(p.a.get(), {}));
    EXPECT_TRUE(WriteFrame(p.a.get(), big));
  });
  std::vector<std::uint8_t> body;
  ASSERT_EQ(TryReadFrame(p.b.get(), body) == ReadStatus::kNothing ? ReadFrame(p.b.get(), body) : ReadStatus::kOk,
            ReadStatus::kOk);
  EXPECT_EQ(body, (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(ReadFrame(p.b.get(), body), ReadStatus::kOk);
  EXPECT_TRUE(body.empty());
  ASSERT_EQ(ReadFrame(p.b.get(), body), ReadStatus::kOk);
  EXPECT_EQ(body, big);
  writer.join();
  EXPECT_EQ(TryReadFrame(p.b.get(), body), ReadStatus::kNothing) << "nothing waiting: no wait either";
  p.a.reset();
  EXPECT_EQ(TryReadFrame(p.b.get(), body), ReadStatus::kClosed);
  EXPECT_EQ(ReadFrame(p.b.get(), body), ReadStatus::kClosed);
}

TEST(WireSocket, OversizedOrCutFramesAreNotRead) {
  {
    Pair p;
    const std::uint32_t too_big = kMaxMessageBytes + 1;
    std::uint8_t header[4];
    std::memcpy(header, &too_big, 4);
    ASSERT_EQ(::write(p.a.get(), header, 4), 4);
    std::vector<std::uint8_t> body;
    EXPECT_EQ(ReadFrame(p.b.get(), body), ReadStatus::kMalformed);
    EXPECT_FALSE(WriteFrame(p.a.get(), std::vector<std::uint8_t>(kMaxMessageBytes + 1)));
  }
  {
    Pair p;
    const std::uint8_t cut[] = {10, 0, 0, 0, 1, 2};  // says 10 bytes, sends 2
    ASSERT_EQ(::write(p.a.get(), cut, sizeof cut), static_cast<ssize_t>(sizeof cut));
    p.a.reset();
    std::vector<std::uint8_t> body;
    EXPECT_EQ(ReadFrame(p.b.get(), body), ReadStatus::kClosed);
  }
}

TEST(WireSocket, ListensPrivatelyAndConnectsOnlyWhereSomeoneListens) {
  sb::test::TempHome home;
  const auto path = RuntimeDir() / "test.sock";
  EXPECT_FALSE(Connect(path));
  auto listening = Listen(path);
  ASSERT_TRUE(listening) << ToUtf8(listening.message());
  UniqueFd listener = std::move(*listening);
  struct stat st {};
  ASSERT_EQ(::stat(RuntimeDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  UniqueFd client = Connect(path);
  ASSERT_TRUE(client);
  UniqueFd served(::accept(listener.get(), nullptr, nullptr));
  ASSERT_TRUE(served);
  EXPECT_TRUE(PeerIsOwnUser(served.get()));

  // A socket file left behind by a process that died is replaced.
  listener.reset();
  auto again = Listen(path);
  EXPECT_TRUE(again && *again) << ToUtf8(again.message());
}

// Runs `body` in a child that has dropped to the unprivileged user; returns
// the child's exit code.
template <typename F>
int AsAnotherUser(F body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(WireSocket, PeerOfAnotherUserIsRecognised) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  // A folder anybody may enter, so that the other user reaches the socket and
  // only the peer check stands in the way.
  sb::test::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const auto path = dir.path() / "open.sock";
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::chmod(path.c_str(), 0777);
  ASSERT_EQ(::listen(listener.get(), 4), 0);

  std::thread child([&] {
    int code = AsAnotherUser([&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
  });
  UniqueFd served(::accept(listener.get(), nullptr, nullptr));
  child.join();
  ASSERT_TRUE(served);
  EXPECT_FALSE(PeerIsOwnUser(served.get()));
}

TEST(WireSocket, AnotherUserCannotReachThePrivateFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  sb::test::TempHome home;
  const auto path = RuntimeDir() / "private.sock";
  auto listening = Listen(path);
  ASSERT_TRUE(listening) << ToUtf8(listening.message());
  UniqueFd listener = std::move(*listening);
  // TempHome's own folder may be open; the runtime folder is what must not be.
  ::chmod(home.path().c_str(), 0755);
  EXPECT_EQ(AsAnotherUser([&] { return Connect(path) ? 0 : 1; }), 1);
}

}  // namespace
}  // namespace sb::com::wire
