#pragma once

#include "base/error.h"

#include <atomic>
#include <memory>

namespace orvane {

// Marks the error of work that stopped because it was asked to, anywhere in a chain of wrapped errors.
extern const ErrorKind cancelledKind;

// The error of work that stopped on request: "cancelled".
Error cancelledError();

// A request to stop a long task, made on one thread (the window's) and honoured on another (the worker's) between
// and inside its steps. Copies share one request; once made, it stays made.
class CancelSignal {
public:
    CancelSignal() : m_requested(std::make_shared<std::atomic<bool>>(false)) {}

    void request() const { m_requested->store(true, std::memory_order_relaxed); }
    bool requested() const { return m_requested->load(std::memory_order_relaxed); }
    // cancelledError() once requested, else an empty error.
    Error check() const { return requested() ? cancelledError() : Error(); }

private:
    std::shared_ptr<std::atomic<bool>> m_requested;
};

} // namespace orvane
