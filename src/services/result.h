// What a reader of stored data gives back: the value it read, or why there is none. Readers
// of files and bytes answer with this; exceptions stay for failed I/O (FileError) and for the
// end of the program, so a caller never has to guess which of several conventions a reader uses.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace tk {

// The error trap's number (kit/errors.h) and the sentence that explains it.
struct Failure {
  int number = 0;
  std::string message;
};

template <typename T = std::monostate>
class [[nodiscard]] Result {
 public:
  Result()
    requires std::is_same_v<T, std::monostate>
      : v_(T{}) {}
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const Failure& error() const { return std::get<1>(v_); }
  // The error trap's number, 0 when the read succeeded.
  int errorNumber() const { return ok() ? 0 : error().number; }
  // Its message, empty when the read succeeded.
  std::string errorMessage() const { return ok() ? std::string() : error().message; }

 private:
  std::variant<T, Failure> v_;
};

}  // namespace tk
