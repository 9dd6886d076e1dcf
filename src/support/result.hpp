// Result<T>: a value or one user-facing sentence. Every fallible function returns one, and
// failures travel up with TRY. The sentence is what the user reads; where code must decide on a
// failure (a transfer's status), the failure also carries a kind, and code decides on that.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace eluvora {

// What a failure is, where code must decide on it (the status a transfer is answered with);
// most failures have no kind, and code never compares their sentences.
enum class ErrorKind : unsigned char {
    None,
    BrokeOff,  // a transfer ended before all of its bytes came
    TooLarge,  // more bytes came than the limit allows
};

// The failure side of a Result: one sentence, shown to the user unchanged, and its kind.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::None;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }
inline Error fail(ErrorKind kind, std::string message) { return Error{std::move(message), kind}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_value); }
    const T& value() const& { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(m_value).message; }
    ErrorKind error_kind() const { return std::get<1>(m_value).kind; }
    Error take_error() && { return std::get<1>(std::move(m_value)); }

private:
    std::variant<T, Error> m_value;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    void value() const {}
    const std::string& error() const { return m_error->message; }
    ErrorKind error_kind() const { return m_error->kind; }
    Error take_error() && { return std::move(*m_error); }

private:
    std::optional<Error> m_error;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace eluvora

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise
// yields the value (nothing for Result<void>).
#define TRY(expression)                                              \
    ({                                                               \
        auto _try_result = (expression);                             \
        if (!_try_result.ok()) return std::move(_try_result).take_error(); \
        std::move(_try_result).value();                              \
    })
