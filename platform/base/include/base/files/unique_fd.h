#pragma once
// Owns one file descriptor and closes it on every path out.
namespace sb {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  [[nodiscard]] int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (its close error is lost: use Close for a
  // file whose last writes matter) and holds `fd` instead.
  void reset(int fd = -1);
  // Closes the descriptor; false with errno set when close reports an error,
  // which for a written file can be the first sign that a write was lost.
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

}  // namespace sb
