#pragma once
// Errors as values. An operation that can be refused returns a Status (or a
// Result carrying a value) whose message says, in words a person understands,
// what was refused and why. The platform APIs keep their own codes (HRESULT,
// LONG, Acad::ErrorStatus); this is for everything above and beside them.
#include <optional>
#include <type_traits>
#include <string>
#include <utility>

namespace sb {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::wstring message) { return Status(std::move(message), 0); }
  // A refusal caused by a failed system call: the message gets the system's
  // reason appended (": Permission denied") and the number is kept for
  // callers that translate it into a code of their own.
  static Status SystemError(std::wstring message, int error_number);

  bool ok() const { return !message_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The reason of a refusal; empty for success.
  const std::wstring& message() const {
    static const std::wstring empty;
    return message_ ? *message_ : empty;
  }
  // The errno behind a SystemError; 0 for success and for other refusals.
  int error_number() const { return error_number_; }

 private:
  Status() = default;
  Status(std::wstring message, int error_number) : message_(std::move(message)), error_number_(error_number) {}
  std::optional<std::wstring> message_;
  int error_number_ = 0;
};

// A value, or the reason it could not be made. The reason is a Status unless
// a caller needs more than words: a parser's error keeps its line, say, as
// Result<Drawing, ParseError>.
template <typename T, typename E = Status>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)), error_(NoError()) {}  // NOLINT: implicit by design
  Result(E error) : error_(std::move(error)) {}                       // NOLINT
  static Result Error(std::wstring message)
    requires std::is_same_v<E, Status>
  {
    return Result(Status::Error(std::move(message)));
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The reason; only valid when !ok().
  const E& error() const { return error_; }
  // Ok, or the reason as a Status.
  const Status& status() const
    requires std::is_same_v<E, Status>
  {
    return error_;
  }
  const std::wstring& message() const
    requires std::is_same_v<E, Status>
  {
    return error_.message();
  }
  // Only valid when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

 private:
  // With a value the error is Status::Ok() (or a default E), never read.
  static E NoError() {
    if constexpr (std::is_same_v<E, Status>) return Status::Ok();
    else return E{};
  }
  std::optional<T> value_;
  E error_;
};

// Success, or the reason as an error that carries more than words (a
// parser's line): what a Status is for an error type of its own.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT: implicit by design
  static Result Ok() { return Result(); }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The reason; only valid when !ok().
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace sb
