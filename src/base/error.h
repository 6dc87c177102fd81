#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane {

// A sentinel that marks an error so that callers can recognise it anywhere in a chain of wrapped errors.
// Two kinds are the same only when they are the same object.
struct ErrorKind {
    std::string_view name;
};

// The error value every service returns. An empty Error means success. A non-empty one holds a lower-case
// message and optionally the error it wraps; its text is "message: cause text", the "context: %w" form.
class [[nodiscard]] Error {
public:
    Error() = default;
    explicit Error(std::string message, const ErrorKind* kind = nullptr);

    // An error from the operating system or the C++ library; the text is the system's message.
    static Error fromSystem(std::error_code code);
    static Error fromSystem(std::string message, std::error_code code, const ErrorKind* kind = nullptr);

    // "context: <text of cause>". Wrapping an empty error gives an empty error.
    static Error wrap(std::string context, Error cause, const ErrorKind* kind = nullptr);

    // Whether this is a failure, and whether it is none: an error is tested by name, never as a truth value, so a
    // reader need not remember which way it points.
    bool failed() const { return m_node != nullptr; }
    bool ok() const { return m_node == nullptr; }

    // The full text, with every wrapped cause.
    std::string text() const;
    // The message of this link only, without the causes.
    const std::string& message() const;
    // The wrapped error, or an empty one.
    Error cause() const;

    // The same error with the kind on its outermost link, text unchanged; a link that already carries a kind
    // keeps it (the error is returned as it is).
    Error marked(const ErrorKind& kind) const;

    // True when this error or any wrapped cause carries the kind.
    bool is(const ErrorKind& kind) const;
    // The first system error code found along the chain, or an empty code.
    std::error_code systemCode() const;

private:
    struct Node {
        std::string message;
        const ErrorKind* kind = nullptr;
        std::error_code code;
        std::shared_ptr<const Node> cause;
    };
    explicit Error(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

    std::shared_ptr<const Node> m_node;
};

// One error holding every given failure, their texts one per line in the given order; empty errors are skipped,
// and no failure at all gives an empty error.
Error joinErrors(const std::vector<Error>& errors);

// A value together with the error of the operation that made it. On failure the value is left at its default,
// as callers that only need the verdict ignore it.
template <typename T> struct [[nodiscard]] Result {
    T value{};
    Error error;

    bool ok() const { return error.ok(); }

    static Result failure(Error e) { return Result{T{}, std::move(e)}; }
};

} // namespace orvane
