#pragma once
// Errors as values. Every model and file operation that can be refused returns
// a Status (or a Result carrying a value) whose message says, in words a person
// understands, what was refused and why. The engine turns a refused Status into
// the automation exception the spreadsheet raises.
#include <optional>
#include <string>
#include <utility>

namespace sb::sheet {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::wstring message) { return Status(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The reason of a refusal; empty for success.
  const std::wstring& message() const {
    static const std::wstring empty;
    return message_ ? *message_ : empty;
  }

 private:
  Status() = default;
  explicit Status(std::wstring message) : message_(std::move(message)) {}
  std::optional<std::wstring> message_;
};

// A value or the reason it could not be made.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)), status_(Status::Ok()) {}  // NOLINT: implicit by design
  Result(Status error) : status_(std::move(error)) {}                   // NOLINT
  static Result Error(std::wstring message) { return Result(Status::Error(std::move(message))); }

  bool ok() const { return status_.ok(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  const std::wstring& message() const { return status_.message(); }
  // Only valid when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace sb::sheet
